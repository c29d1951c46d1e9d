/*
 * A TWAIN source manager whose sources are SANE devices. SaneDSM_Entry looks each triplet up in
 * kTriplets, checks the data pointer and, for triplets sent to a source, that the destination is
 * the one open source, then calls a SaneDsm member. SaneDsm lists the devices once per session,
 * opens at most one source and walks it through TWAIN states 4 to 7: capabilities become SANE
 * options in state 4, enabling queues MSG_XFERREADY (at once or on the host dialog's answer),
 * image info starts a SANE frame, the native transfer reads the frames on the host's worker and
 * builds a DIB, and ending the transfer restarts a feeder. LoadSaneSourceManager must succeed
 * before any triplet is answered, and a plain TwainHost stands in while none is set.
 */
#include "platform/twain/sane_dsm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include "platform/case_fold.h"
#include "platform/global_memory.h"
#include "platform/numeric.h"
#include "platform/registry.h"
#include "platform/twain/sane_dib.h"
#include "platform/twain/sane_library.h"
#include "platform/twain/sane_options.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVIK_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVIK_LSAN 1
#endif
#endif
#ifdef ORVIK_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::twain {

namespace {

// SANE's backends keep strings made while they start up after sane_exit, and are unloaded by then:
// the leak checker is told that those are not this program's.
struct SaneOwnAllocations {
#ifdef ORVIK_LSAN
    // Leak detection is off for the object's lifetime, so each SANE call made inside its scope is
    // covered.
    SaneOwnAllocations() { __lsan_disable(); }
    ~SaneOwnAllocations() { __lsan_enable(); }
#else
    SaneOwnAllocations() {}
#endif
};

TwainHost g_plainHost;
// Set by SetTwainHost; while it is null, Host gives g_plainHost.
TwainHost *g_host = nullptr;

TwainHost &Host() { return g_host ? *g_host : g_plainHost; }

// What a SANE status means to a TWAIN application.
struct StatusCondition {
    SANE_Status status;
    TW_UINT16 condition;
};
// Any status not listed, GOOD and EOF among them, becomes TWCC_BUMMER through ConditionOf.
constexpr StatusCondition kStatusConditions[] = {
    {SANE_STATUS_UNSUPPORTED, TWCC_CAPUNSUPPORTED}, {SANE_STATUS_DEVICE_BUSY, TWCC_DENIED},
    {SANE_STATUS_INVAL, TWCC_BADVALUE},             {SANE_STATUS_JAMMED, TWCC_PAPERJAM},
    {SANE_STATUS_NO_DOCS, TWCC_NOPAPER},            {SANE_STATUS_COVER_OPEN, TWCC_CHECKDEVICEONLINE},
    {SANE_STATUS_IO_ERROR, TWCC_OPERATIONERROR},    {SANE_STATUS_NO_MEM, TWCC_LOWMEMORY},
    {SANE_STATUS_ACCESS_DENIED, TWCC_DENIED},
};

TW_UINT16 ConditionOf(SANE_Status status) {
    for (const StatusCondition &sc : kStatusConditions) {
        if (sc.status == status)
            return sc.condition;
    }
    return TWCC_BUMMER;
}

// SANE's scan modes for a TWAIN pixel type, in the order they are tried.
struct PixelMode {
    TW_UINT16 pixelType;
    const char *modes[3];
};
// Unused slots are null, and SetPixelType skips them.
constexpr PixelMode kPixelModes[] = {
    {TWPT_BW, {"Lineart", "Binary", "Halftone"}},
    {TWPT_GRAY, {"Gray", "Grayscale", nullptr}},
    {TWPT_RGB, {"Color", "RGB", nullptr}},
};

// Matches "feeder" or "adf" anywhere in the lower-cased name, so "ADF Duplex" counts as a feeder.
bool IsFeederSource(const std::string &name) {
    const std::string folded = AnsiLowerCase(name);
    return folded.find("feeder") != std::string::npos || folded.find("adf") != std::string::npos;
}

TW_FIX32 ToFix32(double v) {
    // Rounds to 1/65536 and splits the result: 150.5 gives 9863168, Whole 150 and Frac 32768; -0.5
    // gives Whole -1 and Frac 32768, which is -1 + 0.5.
    const std::int32_t value = RoundToInt(v * 65536.0);
    return TW_FIX32{static_cast<TW_INT16>(value >> 16), static_cast<TW_UINT16>(value & 0xFFFF)};
}

double FromFix32(TW_UINT32 item) {
    TW_FIX32 f;
    // The capability's 32-bit item holds a TW_FIX32 in its bytes; memcpy reads it as one.
    std::memcpy(&f, &item, sizeof f);
    return f.Whole + f.Frac / 65536.0;
}

// Copies at most 32 bytes into a 34-byte TWAIN string that is zeroed first, so the name always
// ends with a zero. When the byte at the cut is a UTF-8 continuation byte (10xxxxxx), the cut
// moves back to the start of that character.
void CopyName(char (&out)[34], const std::string &text) {
    std::size_t n = std::min<std::size_t>(text.size(), 32);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;  // never cut a UTF-8 sequence
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text.data(), n);
}

// One listed SANE device: the SANE name opens it, the identity is what the application sees.
struct Device {
    std::string saneName;
    TW_IDENTITY identity{};
};

// TWAIN states of the one open source.
enum : int { kOpen = 4, kEnabled = 5, kReady = 6, kTransferring = 7 };

// The one open source; it exists from OpenDs until CloseDs or CloseDsm.
struct Source {
    SANE_Handle handle = nullptr;
    TW_IDENTITY identity{};
    std::unique_ptr<SaneOptions> options;
    int state = kOpen;
    TW_UINT16 condition = TWCC_SUCCESS;
    TW_UINT16 pixelType = TWPT_RGB;
    bool indicators = true;
    int transfersLeft = -1;  // CAP_XFERCOUNT: -1 any number
    bool started = false;    // a frame is started and not yet read
    bool lastCancelled = false;
    int pagesReceived = 0;   // read whole since the source was enabled
    SANE_Parameters params{};
    double xDpi = 0, yDpi = 0;  // read before the frame starts: backends refuse options while scanning
    bool feeding = false;       // the frame comes from the feeder; read then as well
    // Handed out one per ProcessEvent; Enable fills it at once, or the dialog's answer does.
    std::deque<TW_UINT16> messages;
    SourceSettings dialog;
    unsigned dialogTicket = 0;  // answers of a dialog that is no longer current are dropped
};

// The manager's whole state; g_dsm holds the one instance that SaneDSM_Entry serves.
class SaneDsm {
public:
    std::unique_ptr<SaneLibrary> lib;
    bool opened = false;
    TW_HANDLE parent = nullptr;
    TW_UINT16 condition = TWCC_SUCCESS;
    std::vector<Device> devices;
    bool listed = false;
    // The device GetNext hands out next; GetFirst resets it to 0.
    std::size_t next = 0;
    // Ids start at 1 and grow with the application and each opened source, so a reopened source
    // gets an id the old one did not have.
    TW_UINT32 nextId = 1;
    std::optional<Source> source;

    const SaneFunctions &fn() const { return lib->fn(); }

    // Records the condition on the open source when there is one, else on the manager; Status
    // reads it back from the same place.
    TW_UINT16 Fail(TW_UINT16 cc) {
        (source ? source->condition : condition) = cc;
        return TWRC_FAILURE;
    }
    TW_UINT16 FailDsm(TW_UINT16 cc) {
        condition = cc;
        return TWRC_FAILURE;
    }

    // --- source manager ---------------------------------------------------------------------

    TW_UINT16 OpenDsm(TW_IDENTITY *origin, TW_MEMREF data) {
        if (opened)
            return FailDsm(TWCC_SEQERROR);
        SANE_Int version = 0;
        const SaneOwnAllocations own;
        if (fn().init(&version, nullptr) != SANE_STATUS_GOOD)
            return FailDsm(TWCC_BUMMER);
        opened = true;
        // DAT_PARENT's data points to the parent window handle; null data, which the entry lets
        // through for DAT_PARENT only, leaves no parent.
        parent = data ? *static_cast<TW_HANDLE *>(data) : nullptr;
        if (origin)
            origin->Id = nextId++;
        return TWRC_SUCCESS;
    }

    TW_UINT16 CloseDsm(TW_IDENTITY *, TW_MEMREF) {
        if (!opened)
            return FailDsm(TWCC_SEQERROR);
        // The source is closed before sane_exit, since its handle is of no use after it.
        CloseSaneSource();
        devices.clear();
        listed = false;
        fn().exit();
        opened = false;
        return TWRC_SUCCESS;
    }

    void ListDevices() {
        // Listed once per session; CloseDsm clears the flag, so the next session asks SANE again.
        if (listed)
            return;
        listed = true;
        const SANE_Device **list = nullptr;
        const SaneOwnAllocations own;
        // A failed or empty query leaves the list empty, and it is not asked again until CloseDsm.
        if (fn().get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
            return;
        for (const SANE_Device **d = list; *d; ++d) {
            Device dev;
            dev.saneName = (*d)->name ? (*d)->name : "";
            dev.identity = BaseIdentity(9);
            TW_IDENTITY &id = dev.identity;
            CopyName(id.Manufacturer, (*d)->vendor ? (*d)->vendor : "");
            CopyName(id.ProductFamily, (*d)->type ? (*d)->type : "");
            // Product names identify sources: equal models get a number, since the SANE name
            // (kept beside) is what opens the device.
            const std::string model = (*d)->model && *(*d)->model ? (*d)->model : dev.saneName;
            std::string name = model;
            // Tries the model, then "model (2)", "model (3)" and so on, cutting the model to 26
            // bytes so the suffix fits 32 bytes. FindByName sees only devices already added, so
            // the first of a model keeps the plain name. A device without a model goes by its SANE
            // name.
            for (int n = 2; FindByName(name); ++n)
                name = model.substr(0, 26) + " (" + std::to_string(n) + ")";
            CopyName(id.ProductName, name);
            devices.push_back(std::move(dev));
        }
    }

    Device *FindByName(const std::string &productName) {
        for (Device &d : devices) {
            if (SameText(d.identity.ProductName, productName))
                return &d;
        }
        return nullptr;
    }

    TW_UINT16 GetFirst(TW_IDENTITY *, TW_MEMREF data) {
        if (!opened)
            return FailDsm(TWCC_SEQERROR);
        ListDevices();
        next = 0;
        // With next at 0, GetNext hands out the first device, or ENDOFLIST when there is none.
        return GetNext(nullptr, data);
    }

    TW_UINT16 GetNext(TW_IDENTITY *, TW_MEMREF data) {
        if (!opened)
            return FailDsm(TWCC_SEQERROR);
        ListDevices();
        if (next >= devices.size())
            return TWRC_ENDOFLIST;
        *static_cast<TW_IDENTITY *>(data) = devices[next++].identity;
        return TWRC_SUCCESS;
    }

    int DefaultIndex() {
        // The default is the device whose SANE name UserSelect saved, else the first; -1 only when
        // there are no devices.
        const std::string saved = ReadRegistryString(kDefaultSourceKey, kDefaultSourceName);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].saneName == saved)
                return static_cast<int>(i);
        }
        return devices.empty() ? -1 : 0;
    }

    TW_UINT16 GetDefault(TW_IDENTITY *, TW_MEMREF data) {
        if (!opened)
            return FailDsm(TWCC_SEQERROR);
        ListDevices();
        const int i = DefaultIndex();
        if (i < 0)
            return FailDsm(TWCC_NODS);
        *static_cast<TW_IDENTITY *>(data) = devices[static_cast<std::size_t>(i)].identity;
        return TWRC_SUCCESS;
    }

    TW_UINT16 UserSelect(TW_IDENTITY *, TW_MEMREF data) {
        if (!opened)
            return FailDsm(TWCC_SEQERROR);
        ListDevices();
        if (devices.empty())
            return FailDsm(TWCC_NODS);
        std::vector<std::string> names;
        for (const Device &d : devices)
            names.emplace_back(d.identity.ProductName);
        // Any index outside the list, -1 for one, counts as the user cancelling, and nothing is
        // saved.
        const int chosen = Host().ChooseSource(parent, names, DefaultIndex());
        if (chosen < 0 || chosen >= static_cast<int>(devices.size()))
            return TWRC_CANCEL;
        const Device &d = devices[static_cast<std::size_t>(chosen)];
        // The SANE name is saved, not the product name, so GetDefault finds the device even if its
        // numbered name changes.
        WriteRegistryString(kDefaultSourceKey, kDefaultSourceName, d.saneName);
        *static_cast<TW_IDENTITY *>(data) = d.identity;
        return TWRC_SUCCESS;
    }

    TW_UINT16 OpenDs(TW_IDENTITY *, TW_MEMREF data) {
        if (!opened)
            return FailDsm(TWCC_SEQERROR);
        // Only one source can be open; a second OpenDs fails with a sequence error.
        if (source)
            return FailDsm(TWCC_SEQERROR);
        ListDevices();
        auto *id = static_cast<TW_IDENTITY *>(data);
        // ProductName may fill its array without a terminating zero, so strnlen bounds the read.
        const Device *d = FindByName(std::string(id->ProductName, strnlen(id->ProductName, sizeof id->ProductName)));
        if (!d)
            return FailDsm(TWCC_NODS);
        SANE_Handle handle = nullptr;
        const SaneOwnAllocations own;
        const SANE_Status st = fn().open(d->saneName.c_str(), &handle);
        if (st != SANE_STATUS_GOOD)
            return FailDsm(ConditionOf(st));
        Source &s = source.emplace();
        s.handle = handle;
        s.identity = d->identity;
        // The source gets an id of its own, which every later source triplet must carry in pDest;
        // the caller's identity is overwritten with it.
        s.identity.Id = nextId++;
        s.options = std::make_unique<SaneOptions>(fn(), handle);
        *id = s.identity;
        return TWRC_SUCCESS;
    }

    TW_UINT16 CloseDs(TW_IDENTITY *, TW_MEMREF data) {
        auto *id = static_cast<TW_IDENTITY *>(data);
        if (!source || !id || id->Id != source->identity.Id)
            return FailDsm(TWCC_BADDEST);
        // Only a source back in state 4, that is disabled, may be closed.
        if (source->state != kOpen)
            return FailDsm(TWCC_SEQERROR);
        CloseSaneSource();
        return TWRC_SUCCESS;
    }

    void CloseSaneSource() {
        if (!source)
            return;
        // Host UI goes first. A started frame, or a source past state 4, is cancelled before
        // sane_close, since CloseDsm comes here in any state.
        Host().CloseSourceDialog();
        Host().TransfersEnded();
        if (source->started || source->state > kOpen)
            fn().cancel(source->handle);
        fn().close(source->handle);
        source.reset();
    }

    TW_UINT16 Status(TW_IDENTITY *dest, TW_MEMREF data) {
        // A destination that names the open source reads the source's condition, anything else the
        // manager's; reading resets it to success, so each condition is reported once.
        TW_UINT16 &cc = dest && source && dest->Id == source->identity.Id ? source->condition : condition;
        *static_cast<TW_STATUS *>(data) = TW_STATUS{cc, 0};
        cc = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }

    // --- capabilities ----------------------------------------------------------------------

    TW_UINT16 SetCapability(TW_IDENTITY *, TW_MEMREF data) {
        auto *cap = static_cast<TW_CAPABILITY *>(data);
        auto block = static_cast<HGLOBAL>(cap->hContainer);
        // Capabilities are set only in state 4, and only as a single value whose container is big
        // enough for a TW_ONEVALUE.
        if (source->state != kOpen)
            return Fail(TWCC_SEQERROR);
        if (cap->ConType != TWON_ONEVALUE || GlobalSize(block) < sizeof(TW_ONEVALUE))
            return Fail(TWCC_BADVALUE);
        TW_ONEVALUE one;
        std::memcpy(&one, GlobalLock(block), sizeof one);
        const bool ok = SetOne(cap->Cap, one);
        // A refusal that left no condition of its own is reported as a bad value.
        return ok ? TWRC_SUCCESS : Fail(source->condition == TWCC_SUCCESS ? TWCC_BADVALUE : source->condition);
    }

    bool SetOne(TW_UINT16 capability, const TW_ONEVALUE &one) {
        Source &s = *source;
        SaneOptions &o = *s.options;
        switch (capability) {
        case ICAP_XFERMECH:
            // Native transfers and inches are the only values accepted; any other value is refused
            // and nothing changes.
            return one.Item == TWSX_NATIVE;
        case ICAP_UNITS:
            return one.Item == TWUN_INCHES;
        case CAP_XFERCOUNT:
            // The item's low 16 bits are read as signed, so 0xFFFF gives -1, any number of
            // transfers.
            s.transfersLeft = static_cast<TW_INT16>(one.Item);
            return true;
        case CAP_INDICATORS:
            s.indicators = one.Item != 0;
            return true;
        case ICAP_XRESOLUTION:
        case ICAP_YRESOLUTION: {
            const std::string axis = capability == ICAP_XRESOLUTION ? "x-resolution" : "y-resolution";
            // A backend with separate axes gets that axis, any other the shared resolution.
            return o.SetNumber(o.Has(axis) ? axis : "resolution", FromFix32(one.Item));
        }
        case ICAP_PIXELTYPE:
            return SetPixelType(static_cast<TW_UINT16>(one.Item));
        case ICAP_BITDEPTH:
            return SetBitDepth(static_cast<int>(one.Item));
        case CAP_FEEDERENABLED:
            return SetFeeder(one.Item != 0);
        default:
            s.condition = TWCC_CAPUNSUPPORTED;
            return false;
        }
    }

    // Tries each SANE mode name listed for the pixel type, in order, against the modes the backend
    // offers, compared with SameText, and keeps the first the backend accepts.
    bool SetPixelType(TW_UINT16 pixelType) {
        Source &s = *source;
        SaneOptions &o = *s.options;
        const std::vector<std::string> offered = o.StringList("mode");
        for (const PixelMode &pm : kPixelModes) {
            if (pm.pixelType != pixelType)
                continue;
            for (const char *mode : pm.modes) {
                for (const std::string &m : offered) {
                    if (mode && SameText(m, mode) && o.SetString("mode", m)) {
                        s.pixelType = pixelType;
                        return true;
                    }
                }
            }
            // Black and white from a scanner without a line-art mode: gray at one bit.
            if (pixelType == TWPT_BW && SetPixelType(TWPT_GRAY) && o.SetNumber("depth", 1)) {
                s.pixelType = TWPT_BW;
                return true;
            }
        }
        return false;
    }

    bool SetBitDepth(int bits) {
        Source &s = *source;
        SaneOptions &o = *s.options;
        // TWAIN's depth for RGB counts all three samples and SANE's counts one, so 24 becomes 8
        // and 48 becomes 16.
        const int sample = s.pixelType == TWPT_RGB ? bits / 3 : bits;
        if (!o.Has("depth"))
            return sample == (s.pixelType == TWPT_BW ? 1 : 8);
        const std::vector<double> depths = o.WordList("depth");
        // An empty word list skips the check and leaves the choice to SetNumber; a list without
        // the depth refuses it.
        if (!depths.empty() && std::find(depths.begin(), depths.end(), sample) == depths.end())
            return false;
        return o.SetNumber("depth", sample);
    }

    bool SetFeeder(bool feeder) {
        SaneOptions &o = *source->options;
        // Picks the first source entry whose name is a feeder, or is not, as asked; when there is
        // none the request is refused.
        for (const std::string &name : o.StringList("source")) {
            if (IsFeederSource(name) == feeder)
                return o.SetString("source", name);
        }
        return false;
    }

    // The run's page count when it is known: a flatbed's run is the page being read; a feeder's
    // is open until it runs dry, unless the application set a transfer count.
    int KnownPageCount() const {
        const Source &s = *source;
        if (!s.feeding)
            return s.pagesReceived + 1;
        // Two pages read with three left gives 5; a feeder without a transfer count gives 0, the
        // page count not being known.
        return s.transfersLeft > 0 ? s.pagesReceived + s.transfersLeft : 0;
    }

    bool FeederEnabled() const {
        std::string name;
        return source->options->GetString("source", name) && IsFeederSource(name);
    }

    TW_UINT16 GetCapability(TW_IDENTITY *, TW_MEMREF data) {
        auto *cap = static_cast<TW_CAPABILITY *>(data);
        SaneOptions &o = *source->options;
        // Only the two feeder capabilities can be read, and both answer a boolean single value.
        TW_ONEVALUE one{TWTY_BOOL, 0};
        if (cap->Cap == CAP_FEEDERENABLED) {
            one.Item = FeederEnabled() ? 1 : 0;
        } else if (cap->Cap == CAP_FEEDERLOADED) {
            // Only a backend with a paper sensor can tell; a source that cannot tell fails.
            double loaded;
            if (!o.GetNumber("page-loaded", loaded))
                return Fail(TWCC_CAPUNSUPPORTED);
            one.Item = loaded != 0 ? 1 : 0;
        } else {
            return Fail(TWCC_CAPUNSUPPORTED);
        }
        // The container is allocated here and handed to the application in hContainer.
        HGLOBAL block = GlobalAlloc(sizeof one);
        if (!block)
            return Fail(TWCC_LOWMEMORY);
        std::memcpy(GlobalLock(block), &one, sizeof one);
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = block;
        return TWRC_SUCCESS;
    }

    // --- enabling and events ---------------------------------------------------------------

    SourceSettings CurrentSettings() const {
        SaneOptions &o = *source->options;
        SourceSettings set;
        set.modes = o.StringList("mode");
        o.GetString("mode", set.mode);
        double r = 0, lo = 0, hi = 0;
        o.GetNumber("resolution", r);
        o.Range("resolution", lo, hi);
        set.resolution = RoundToInt(r);
        set.resolutionMin = RoundToInt(lo);
        set.resolutionMax = RoundToInt(hi);
        const std::vector<std::string> sources = o.StringList("source");
        set.hasFeeder = std::any_of(sources.begin(), sources.end(), IsFeederSource);
        set.feeder = FeederEnabled();
        return set;
    }

    // An empty mode and a resolution of 0 are skipped, so values the dialog could not read are not
    // written back; failures of the set calls are not reported.
    void ApplySettings(const SourceSettings &set) {
        SaneOptions &o = *source->options;
        if (!set.mode.empty())
            o.SetString("mode", set.mode);
        if (set.resolution > 0)
            o.SetNumber("resolution", set.resolution);
        if (set.hasFeeder)
            SetFeeder(set.feeder);
    }

    TW_UINT16 Enable(TW_IDENTITY *, TW_MEMREF data) {
        Source &s = *source;
        if (s.state != kOpen)
            return Fail(TWCC_SEQERROR);
        const auto *ui = static_cast<TW_USERINTERFACE *>(data);
        // State 5 is entered before any UI shows; the queue and the page count start afresh for
        // this run.
        s.state = kEnabled;
        s.messages.clear();
        s.pagesReceived = 0;
        // Without UI the transfer is ready at once, handed out by the next ProcessEvent.
        if (!ui->ShowUI) {
            s.messages.push_back(MSG_XFERREADY);
            return TWRC_SUCCESS;
        }
        s.dialog = CurrentSettings();
        // The ticket and id let the callback spot a stale answer: Disable bumps the ticket, and a
        // closed or reopened source is gone or has a new id.
        const unsigned ticket = ++s.dialogTicket;
        const TW_UINT32 id = s.identity.Id;
        Host().ShowSourceDialog(ui->hParent ? ui->hParent : parent, s.dialog, [this, ticket, id](bool scan) {
            // The answer counts only while the same source is still enabled under this dialog. A
            // scan applies the dialog's settings before queueing MSG_XFERREADY; closing queues
            // MSG_CLOSEDSREQ.
            if (!source || source->identity.Id != id || source->dialogTicket != ticket || source->state != kEnabled)
                return;
            if (scan)
                ApplySettings(source->dialog);
            source->messages.push_back(scan ? MSG_XFERREADY : MSG_CLOSEDSREQ);
        });
        return TWRC_SUCCESS;
    }

    TW_UINT16 Disable(TW_IDENTITY *, TW_MEMREF) {
        Source &s = *source;
        if (s.state != kEnabled)
            return Fail(TWCC_SEQERROR);
        // Bumping the ticket drops any answer the closing dialog may still give.
        ++s.dialogTicket;
        Host().CloseSourceDialog();
        Host().TransfersEnded();
        s.messages.clear();
        s.state = kOpen;
        return TWRC_SUCCESS;
    }

    TW_UINT16 ProcessEvent(TW_IDENTITY *, TW_MEMREF data) {
        Source &s = *source;
        auto *event = static_cast<TW_EVENT *>(data);
        event->TWMessage = 0;
        // Before enabling, or with nothing queued, the event is not the source's and TWMessage
        // stays 0.
        if (s.state < kEnabled || s.messages.empty())
            return TWRC_NOTDSEVENT;
        event->TWMessage = s.messages.front();
        s.messages.pop_front();
        if (event->TWMessage == MSG_XFERREADY)
            s.state = kReady;
        return TWRC_DSEVENT;
    }

    // --- transfers -------------------------------------------------------------------------

    // Starts the next frame. Any failure cancels at once: SANE wants sane_cancel after an error
    // before the next sane_start.
    SANE_Status StartFrame() {
        Source &s = *source;
        SaneOptions &o = *s.options;
        // Per-axis resolution when the backend has it, else the shared value; ImageInfo and the
        // DIB use these.
        o.GetNumber(o.Has("x-resolution") ? "x-resolution" : "resolution", s.xDpi);
        o.GetNumber(o.Has("y-resolution") ? "y-resolution" : "resolution", s.yDpi);
        // Whether this page comes from the feeder is fixed at start, for KnownPageCount and the
        // progress job.
        s.feeding = FeederEnabled();
        const SaneOwnAllocations own;
        SANE_Status st = fn().start(s.handle);
        if (st == SANE_STATUS_GOOD)
            st = fn().get_parameters(s.handle, &s.params);
        if (st != SANE_STATUS_GOOD) {
            fn().cancel(s.handle);
            s.started = false;
            return st;
        }
        s.started = true;
        return st;
    }

    // A transfer is ready and its frame started (here, unless an earlier call started it).
    TW_UINT16 FrameReady() {
        if (source->state != kReady)
            return Fail(TWCC_SEQERROR);
        // ImageInfo and NativeXfer both come here; the first one called starts the frame and the
        // other finds it started, as does the call after EndXfer started the next page.
        if (!source->started) {
            const SANE_Status st = StartFrame();
            if (st != SANE_STATUS_GOOD)
                return Fail(ConditionOf(st));
        }
        return TWRC_SUCCESS;
    }

    TW_UINT16 ImageInfo(TW_IDENTITY *, TW_MEMREF data) {
        Source &s = *source;
        if (const TW_UINT16 rc = FrameReady(); rc != TWRC_SUCCESS)
            return rc;
        const SANE_Parameters &p = s.params;
        auto *info = static_cast<TW_IMAGEINFO *>(data);
        *info = TW_IMAGEINFO{};
        info->XResolution = ToFix32(s.xDpi);
        info->YResolution = ToFix32(s.yDpi);
        info->ImageWidth = p.pixels_per_line;
        // Passed on unchanged, so a hand scanner's -1 reaches the application.
        info->ImageLength = p.lines;
        // Every format but gray counts as colour, the single-colour frame of a three-pass scan
        // included, since its three frames merge into RGB.
        const bool colour = p.format != SANE_FRAME_GRAY;
        info->SamplesPerPixel = colour ? 3 : 1;
        for (int i = 0; i < info->SamplesPerPixel; ++i)
            info->BitsPerSample[i] = static_cast<TW_INT16>(std::min(p.depth, 8));
        info->BitsPerPixel = static_cast<TW_INT16>(info->SamplesPerPixel * std::min(p.depth, 8));
        info->PixelType = static_cast<TW_INT16>(colour ? TWPT_RGB : p.depth == 1 ? TWPT_BW : TWPT_GRAY);
        return TWRC_SUCCESS;
    }

    // Reads the frames of one image (three for a three-pass scanner) on the host's worker.
    SANE_Status ReadImage(std::vector<SaneFrame> &frames) {
        Source &s = *source;
        std::atomic<long long> done{0};
        std::atomic<bool> cancelled{false};
        // Progress goes by the first frame's announced bytes, tripled for a single-colour frame as
        // three passes follow; at least 1, so an invalid or unknown size never divides by zero.
        const long long expected = std::max<long long>(1, SaneFrameBytes(s.params)) *
                                   (s.params.format >= SANE_FRAME_RED ? 3 : 1);
        SANE_Status status = SANE_STATUS_GOOD;
        const SaneFunctions &f = fn();
        SANE_Handle handle = s.handle;
        TransferJob job;
        // Reads frames until a read ends with anything but EOF, the frame just read was the last,
        // or three are in; after each other EOF the next pass is started and its parameters read.
        // EOF on the final frame counts as success.
        job.run = [&] {
            SANE_Parameters params = s.params;
            for (;;) {
                SaneFrame &frame = frames.emplace_back();
                frame.params = params;
                status = ReadFrame(f, handle, frame, done);
                if (status != SANE_STATUS_EOF || params.last_frame || frames.size() >= 3)
                    break;
                status = f.start(handle);
                if (status == SANE_STATUS_GOOD)
                    status = f.get_parameters(handle, &params);
                if (status != SANE_STATUS_GOOD)
                    break;
            }
            if (status == SANE_STATUS_EOF)
                status = SANE_STATUS_GOOD;
        };
        // Called to stop the read: sane_cancel makes the pending read return, and the flag fixes
        // the outcome after the job returns.
        job.cancel = [&] {
            cancelled = true;
            f.cancel(handle);
        };
        // Bytes read as a fraction of those expected, capped at 1 since frames may bring more than
        // announced.
        job.progress = [&] { return std::min(1.0, static_cast<double>(done) / static_cast<double>(expected)); };
        job.page = s.pagesReceived + 1;
        job.pageCount = KnownPageCount();
        // The job runs with or without indicators, as CAP_INDICATORS asked.
        Host().RunTransfer(parent, s.indicators, job);
        // A backend that reads in a thread of its own may end a cancelled read as if the page
        // were over: the page is cancelled whatever the read said, never half a page.
        if (cancelled)
            status = SANE_STATUS_CANCELLED;
        return status;
    }

    // Reads one frame into frame.bytes until the backend returns anything but GOOD, EOF included;
    // the bytes are then cut to what arrived and that status is returned.
    static SANE_Status ReadFrame(const SaneFunctions &f, SANE_Handle handle, SaneFrame &frame,
                                 std::atomic<long long> &done) {
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        constexpr std::size_t kMaxFrame = std::size_t{1} << 30;
        const long long announced = SaneFrameBytes(frame.params);
        if (announced < 0)
            return SANE_STATUS_INVAL;
        std::vector<std::uint8_t> &buf = frame.bytes;
        // Sized to the announced bytes, capped at 1 GiB, plus one 1 MiB chunk, so a frame that
        // brings exactly what it announced never grows; a hand scanner's 0 starts at one chunk.
        buf.resize(std::min<std::size_t>(static_cast<std::size_t>(announced), kMaxFrame) + kChunk);
        std::size_t used = 0;
        for (;;) {
            // At least one chunk stays free for each read, the buffer doubling up to 1 GiB; a
            // frame that needs more fails with NO_MEM.
            if (buf.size() - used < kChunk) {
                if (buf.size() >= kMaxFrame)
                    return SANE_STATUS_NO_MEM;
                buf.resize(std::min(buf.size() * 2, kMaxFrame));
            }
            SANE_Int len = 0;
            const SaneOwnAllocations own;
            const SANE_Status st = f.read(handle, buf.data() + used, static_cast<SANE_Int>(buf.size() - used), &len);
            if (st != SANE_STATUS_GOOD) {
                buf.resize(used);
                return st;
            }
            // A negative length adds nothing to the buffer's fill.
            used += static_cast<std::size_t>(std::max<SANE_Int>(len, 0));
            done += len;
        }
    }

    TW_UINT16 NativeXfer(TW_IDENTITY *, TW_MEMREF data) {
        Source &s = *source;
        if (const TW_UINT16 rc = FrameReady(); rc != TWRC_SUCCESS)
            return rc;
        std::vector<SaneFrame> frames;
        const SANE_Status st = ReadImage(frames);
        // The image is over, whatever its end: SANE is told before anything starts again.
        fn().cancel(s.handle);
        s.started = false;
        // Remembered for EndXfer, which does not restart a feeder after a cancelled page.
        s.lastCancelled = st == SANE_STATUS_CANCELLED;
        if (st == SANE_STATUS_CANCELLED) {
            // A cancelled page still enters state 7, so the application ends it with MSG_ENDXFER.
            s.state = kTransferring;
            return TWRC_CANCEL;
        }
        if (st != SANE_STATUS_GOOD)
            return Fail(ConditionOf(st));
        std::unique_ptr<GlobalBlock> dib = DibFromSaneFrames(frames, RoundToInt(s.xDpi), RoundToInt(s.yDpi));
        if (!dib)
            return Fail(TWCC_OPERATIONERROR);
        *static_cast<HGLOBAL *>(data) = GlobalRelease(std::move(dib));
        s.state = kTransferring;
        // -1, any number, is never counted down; a positive count that reaches 0 stops the feeder
        // in EndXfer.
        if (s.transfersLeft > 0)
            --s.transfersLeft;
        Host().PageReceived(++s.pagesReceived);
        return TWRC_XFERDONE;
    }

    TW_UINT16 EndXfer(TW_IDENTITY *, TW_MEMREF data) {
        Source &s = *source;
        if (s.state != kTransferring)
            return Fail(TWCC_SEQERROR);
        auto *pending = static_cast<TW_PENDINGXFERS *>(data);
        pending->Count = 0;
        // A feeder has more pages until the next start finds none. A start that fails otherwise
        // leaves the page pending, so the application's next image info meets the error.
        if (!s.lastCancelled && s.transfersLeft != 0 && FeederEnabled()) {
            // The frame started here stays started for the next ImageInfo. Only NO_DOCS, an empty
            // feeder, leaves no page pending; any other result sets 0xFFFF, TWAIN's -1 for an
            // unknown count.
            const SANE_Status st = StartFrame();
            if (st != SANE_STATUS_NO_DOCS)
                pending->Count = 0xFFFF;
        }
        // Pending pages go back to state 6 for the next transfer, none to state 5.
        s.state = pending->Count ? kReady : kEnabled;
        return TWRC_SUCCESS;
    }

    // Drops the pending transfers in state 6: a frame already started by ImageInfo or EndXfer is
    // cancelled, and the source goes back to state 5.
    TW_UINT16 Reset(TW_IDENTITY *, TW_MEMREF data) {
        Source &s = *source;
        if (s.state != kReady)
            return Fail(TWCC_SEQERROR);
        if (s.started)
            fn().cancel(s.handle);
        s.started = false;
        static_cast<TW_PENDINGXFERS *>(data)->Count = 0;
        s.state = kEnabled;
        return TWRC_SUCCESS;
    }
};

// Created by LoadSaneSourceManager and destroyed by UnloadSaneSourceManager.
std::unique_ptr<SaneDsm> g_dsm;

// The triplets the source manager answers. Those sent to a source need it open and named.
struct Triplet {
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    // kOrigin handlers get pOrigin, the others pDest; kSource also needs pDest to name the open
    // source, which is why those handlers dereference source without checking it.
    enum Target { kOrigin, kDestination, kSource } target;
    TW_UINT16 (SaneDsm::*handler)(TW_IDENTITY *, TW_MEMREF);
};
// Searched in order by data group, data type and message; a triplet not found fails with a
// bad-protocol condition.
constexpr Triplet kTriplets[] = {
    {DG_CONTROL, DAT_PARENT, MSG_OPENDSM, Triplet::kOrigin, &SaneDsm::OpenDsm},
    {DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, Triplet::kOrigin, &SaneDsm::CloseDsm},
    {DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, Triplet::kOrigin, &SaneDsm::GetFirst},
    {DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, Triplet::kOrigin, &SaneDsm::GetNext},
    {DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, Triplet::kOrigin, &SaneDsm::GetDefault},
    {DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, Triplet::kOrigin, &SaneDsm::UserSelect},
    {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, Triplet::kOrigin, &SaneDsm::OpenDs},
    {DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, Triplet::kOrigin, &SaneDsm::CloseDs},
    {DG_CONTROL, DAT_STATUS, MSG_GET, Triplet::kDestination, &SaneDsm::Status},
    {DG_CONTROL, DAT_CAPABILITY, MSG_GET, Triplet::kSource, &SaneDsm::GetCapability},
    {DG_CONTROL, DAT_CAPABILITY, MSG_SET, Triplet::kSource, &SaneDsm::SetCapability},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, Triplet::kSource, &SaneDsm::Enable},
    {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, Triplet::kSource, &SaneDsm::Disable},
    {DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, Triplet::kSource, &SaneDsm::ProcessEvent},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, Triplet::kSource, &SaneDsm::EndXfer},
    {DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, Triplet::kSource, &SaneDsm::Reset},
    {DG_IMAGE, DAT_IMAGEINFO, MSG_GET, Triplet::kSource, &SaneDsm::ImageInfo},
    {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, Triplet::kSource, &SaneDsm::NativeXfer},
};

}  // namespace

// Passing null brings back the plain host.
void SetTwainHost(TwainHost *host) { g_host = host; }

// The library loads once; later calls succeed without loading again, whatever path they pass.
bool LoadSaneSourceManager(const std::string &libraryPath) {
    if (g_dsm)
        return true;
    std::unique_ptr<SaneLibrary> lib = SaneLibrary::Load(libraryPath);
    if (!lib)
        return false;
    g_dsm = std::make_unique<SaneDsm>();
    g_dsm->lib = std::move(lib);
    return true;
}

TW_UINT16 SaneDSM_Entry(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                        TW_MEMREF pData) {
    if (!g_dsm)
        return TWRC_FAILURE;
    SaneDsm &dsm = *g_dsm;
    for (const Triplet &t : kTriplets) {
        if (t.dg != DG || t.dat != DAT || t.msg != MSG)
            continue;
        // Every triplet but DAT_PARENT needs data, so the handlers can write through it.
        if (!pData && DAT != DAT_PARENT)
            return dsm.FailDsm(TWCC_BADVALUE);
        if (t.target == Triplet::kSource && (!pDest || !dsm.source || pDest->Id != dsm.source->identity.Id))
            return dsm.FailDsm(TWCC_BADDEST);
        return (dsm.*t.handler)(t.target == Triplet::kOrigin ? pOrigin : pDest, pData);
    }
    return dsm.FailDsm(TWCC_BADPROTOCOL);
}

void UnloadSaneSourceManager() {
    if (!g_dsm)
        return;
    // An open session is closed first, so the source is closed and sane_exit runs before the
    // library goes with g_dsm.
    if (g_dsm->opened)
        g_dsm->CloseDsm(nullptr, nullptr);
    g_dsm.reset();
}

}  // namespace platform::twain
