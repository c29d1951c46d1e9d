#include "scan/scanner.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <cstring>
#include <exception>
#include <memory>

#include "platform/case_fold.h"
#include "platform/scope_exit.h"
#include "platform/twain/sane_dsm.h"

namespace scan {

namespace {

bool g_scannerExists = false;

constexpr TW_UINT16 kTwBoolTrue = 0xFFFF;  // TW_BOOL true as the source manager expects it: all ones

struct ConditionName {
    TW_UINT16 condition;
    const char *text;
};
constexpr ConditionName kConditionNames[] = {
    {TWCC_BUMMER, "failure"},
    {TWCC_LOWMEMORY, "out of memory"},
    {TWCC_NODS, "no source"},
    {TWCC_OPERATIONERROR, "device error"},
    {TWCC_BADVALUE, "bad value"},
    {TWCC_SEQERROR, "sequence error"},
    {TWCC_DENIED, "device busy or access denied"},
    {TWCC_PAPERJAM, "paper jam"},
    {TWCC_PAPERDOUBLEFEED, "double feed"},
    {TWCC_CHECKDEVICEONLINE, "check the device (cover open?)"},
    {TWCC_NOPAPER, "no paper"},
};

TW_UINT32 Fix32Whole(std::uint16_t whole) { return whole; }  // TW_FIX32 in an item: Whole low, Frac 0 high

}  // namespace

TSourceManagerLibrary SaneSourceManagerLibrary() {
    TSourceManagerLibrary lib;
    lib.load = [](const std::string &path) { return LoadSaneSourceManager(path); };
    lib.entry = &SaneDSM_Entry;
    lib.unload = [] { UnloadSaneSourceManager(); };
    return lib;
}

bool TwainCall(TW_IDENTITY *Destination, TW_IDENTITY *Origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
               TW_MEMREF Data, TW_UINT16 *ReturnCode, DSMENTRYPROC Entry, TW_UINT16 *condition) {
    const TW_UINT16 rc = Entry(Origin, Destination, DG, DAT, MSG, Data);
    if (ReturnCode)
        *ReturnCode = rc;
    if (rc == TWRC_SUCCESS)
        return true;
    TW_STATUS status{};
    Entry(Origin, Destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    if (condition)
        *condition = status.ConditionCode;
    return rc == TWRC_CHECKSTATUS && status.ConditionCode == TWCC_SUCCESS;
}

void SetOneValueCapability(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value, TW_IDENTITY *Destination,
                           TW_IDENTITY *Origin, DSMENTRYPROC Entry) {
    platform::HGLOBAL container = platform::GlobalAlloc(sizeof(TW_ONEVALUE));
    if (!container)
        RaiseOutOfResources();
    const platform::ScopeExit free([&] { platform::GlobalFree(container); });
    const TW_ONEVALUE one{ItemType, Value};
    std::memcpy(platform::GlobalLock(container), &one, sizeof one);
    TW_CAPABILITY cap{Cap, TWON_ONEVALUE, container};
    TwainCall(Destination, Origin, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap, nullptr, Entry);
}

bool ResetPendingTransfers(TW_IDENTITY *Destination, TW_IDENTITY *Origin, DSMENTRYPROC Entry) {
    TW_PENDINGXFERS pending{};
    return TwainCall(Destination, Origin, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending, nullptr, Entry);
}

void EndTransfer(TW_INT16 &Pending, TW_IDENTITY *Destination, TW_IDENTITY *Origin, DSMENTRYPROC Entry) {
    TW_PENDINGXFERS pending{};
    if (TwainCall(Destination, Origin, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending, nullptr, Entry)) {
        Pending = pending.Count != 0 ? -1 : 0;
        return;
    }
    Pending = 0;
    ResetPendingTransfers(Destination, Origin, Entry);
}

void RaiseOutOfResources() { throw EOutOfResources("Out of resources"); }

std::string AddPathDelimiter(const std::string &Path) {
    if (Path.empty() || Path.back() == '/')
        return Path;
    return Path + "/";
}

std::string TwainConditionText(TW_UINT16 condition) {
    for (const ConditionName &c : kConditionNames) {
        if (c.condition == condition)
            return c.text;
    }
    return "condition " + std::to_string(condition);
}

// --- TScanner ---------------------------------------------------------------------------------

TScanner::TScanner() : library_(SaneSourceManagerLibrary()) {
    if (g_scannerExists)
        throw EScannerError("Only one scanner object is permitted");
    g_scannerExists = true;
    singletonOwner_ = true;
    appIdentity_ = BaseIdentity(5);
}

TScanner::~TScanner() {
    UnloadSourceManager();
    if (singletonOwner_)
        g_scannerExists = false;
}

void TScanner::SetProductName(const std::string &Text) {
    std::memset(appIdentity_.ProductName, 0, sizeof appIdentity_.ProductName);
    std::memcpy(appIdentity_.ProductName, Text.data(), std::min<std::size_t>(Text.size(), 32));
}

std::vector<std::string> TScanner::SourceNames() const {
    std::vector<std::string> names;
    for (const SourceEntry &s : sources_)
        names.push_back(s.name);
    return names;
}

bool TScanner::Call(TW_IDENTITY *dest, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF data, TW_UINT16 *rc, TW_UINT32 DG,
                    TW_UINT16 *condition) {
    return TwainCall(dest, &appIdentity_, DG, DAT, MSG, data, rc, entry_, condition);
}

bool TScanner::SourceManagerAvailable() {
    try {
        LoadSourceManager();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TScanner::LoadSourceManager() {
    if (libraryLoaded_)
        return;
    const std::string path = AddPathDelimiter(library_.folder) + library_.fileName;
    if (!library_.load || !library_.load(path))
        throw EScannerError("LoadLibrary(" + path + ") failed");
    libraryLoaded_ = true;
    entry_ = library_.entry;
    if (!entry_)
        throw EScannerError("GetProcAddress failed: DSM_Entry");
    // The parent window carries the dialogs; without one they stand alone (no hidden window is
    // needed to receive the source's messages here).
    twainWindow_ = ParentWindow;
    TW_HANDLE window = twainWindow_;
    if (!Call(nullptr, DAT_PARENT, MSG_OPENDSM, &window))
        throw EScannerError("Unable to open TWAIN source manager");
    managerOpen_ = true;
    // A new list per load: the sources may have changed since the last run.
    sources_.clear();
    selectedSource_ = -1;
    TW_IDENTITY id{};
    for (bool ok = Call(nullptr, DAT_IDENTITY, MSG_GETFIRST, &id); ok; ok = Call(nullptr, DAT_IDENTITY, MSG_GETNEXT, &id))
        sources_.push_back({std::string(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName)), id});
    GetDefaultSource();
}

void TScanner::UnloadSourceManager() {
    if (managerOpen_) {
        TW_HANDLE window = twainWindow_;
        Call(nullptr, DAT_PARENT, MSG_CLOSEDSM, &window);
        managerOpen_ = false;
    }
    twainWindow_ = nullptr;
    if (libraryLoaded_) {
        if (library_.unload)
            library_.unload();
        libraryLoaded_ = false;
        entry_ = nullptr;
    }
}

void TScanner::GetDefaultSource() {
    TW_IDENTITY id{};
    if (!Call(nullptr, DAT_IDENTITY, MSG_GETDEFAULT, &id))
        throw EScannerError("Unable to get TWAIN default source");
    const std::string name(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName));
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (platform::SameText(sources_[i].name, name)) {
            selectedSource_ = static_cast<int>(i);
            return;
        }
    }
}

bool TScanner::SelectSource() {
    LoadSourceManager();
    std::memset(&sourceIdentity_, 0, sizeof sourceIdentity_);
    const bool chosen = Call(nullptr, DAT_IDENTITY, MSG_USERSELECT, &sourceIdentity_);
    GetDefaultSource();
    return chosen;
}

void TScanner::OpenSource() {
    LoadSourceManager();
    if (selectedSource_ < 0 || selectedSource_ >= static_cast<int>(sources_.size()))
        throw platform::EListError(platform::FormatMessage(platform::msg::SListIndexError, std::to_string(selectedSource_)));
    std::memset(&sourceIdentity_, 0, sizeof sourceIdentity_);
    std::memcpy(sourceIdentity_.ProductName, sources_[static_cast<std::size_t>(selectedSource_)].identity.ProductName,
                sizeof sourceIdentity_.ProductName);
    if (!Call(nullptr, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_))
        throw ETwainError("Unable to open TWAIN source");
    try {
        SetOneValueCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE, &sourceIdentity_, &appIdentity_, entry_);
        SetOneValueCapability(CAP_XFERCOUNT, TWTY_INT16, 0xFFFF, &sourceIdentity_, &appIdentity_, entry_);
        SetOneValueCapability(ICAP_UNITS, TWTY_UINT16, TWUN_INCHES, &sourceIdentity_, &appIdentity_, entry_);
        ApplyCapabilities();
    } catch (const std::exception &) {
        // A source that cannot take the scan's settings is closed again; Acquire then refuses.
        try {
            CloseSource();
        } catch (const std::exception &) {
        }
    }
}

void TScanner::ApplyCapabilities() {
    SetOneValueCapability(ICAP_XRESOLUTION, TWTY_FIX32, Fix32Whole(xResolution_), &sourceIdentity_, &appIdentity_, entry_);
    SetOneValueCapability(ICAP_YRESOLUTION, TWTY_FIX32, Fix32Whole(yResolution_), &sourceIdentity_, &appIdentity_, entry_);
    if (imageFormat_ < 0 || imageFormat_ > 5)
        throw ETwainError("Invalid image type");
    const TwainImageFormat &f = kTwainImageFormats[imageFormat_];
    SetOneValueCapability(ICAP_PIXELTYPE, TWTY_UINT16, f.pixelType, &sourceIdentity_, &appIdentity_, entry_);
    SetOneValueCapability(ICAP_BITDEPTH, TWTY_UINT16, f.bitDepth, &sourceIdentity_, &appIdentity_, entry_);
    SetOneValueCapability(CAP_INDICATORS, TWTY_BOOL, showIndicators_ ? 1 : 0, &sourceIdentity_, &appIdentity_, entry_);
    if (FeederLoaded()) {
        if (useFeeder_)
            EnableFeeder();
        else
            DisableFeeder();
    }
}

// One capability call on the source with a container the source hands back (freed by the caller).
bool TScanner::FeederCapability(TW_UINT16 capId, TW_UINT16 conType, TW_UINT16 msg, TW_ONEVALUE &value,
                                TW_HANDLE &container) {
    TW_CAPABILITY cap{capId, conType, container};
    if (msg == MSG_SET)
        std::memcpy(platform::GlobalLock(static_cast<platform::HGLOBAL>(container)), &value, sizeof value);
    const TW_UINT16 rc = entry_(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_CAPABILITY, msg, &cap);
    container = cap.hContainer;
    auto block = static_cast<platform::HGLOBAL>(container);
    if (rc != TWRC_SUCCESS || platform::GlobalSize(block) < sizeof value)
        return false;
    std::memcpy(&value, platform::GlobalLock(block), sizeof value);
    return true;
}

bool TScanner::FeederLoaded() {
    LoadSourceManager();
    TW_HANDLE container = nullptr;
    const platform::ScopeExit free([&] { platform::GlobalFree(static_cast<platform::HGLOBAL>(container)); });
    TW_ONEVALUE value{};
    return FeederCapability(CAP_FEEDERLOADED, TWON_DONTCARE16, MSG_GET, value, container) && (value.Item & 0xFF) == 1;
}

bool TScanner::SetFeederEnabled(bool enabled) {
    LoadSourceManager();
    TW_HANDLE container = nullptr;
    const platform::ScopeExit free([&] { platform::GlobalFree(static_cast<platform::HGLOBAL>(container)); });
    TW_ONEVALUE value{};
    if (!FeederCapability(CAP_FEEDERENABLED, TWON_ONEVALUE, MSG_GET, value, container))
        return false;
    if ((value.Item == 1) == enabled)
        return true;
    value = TW_ONEVALUE{TWTY_BOOL, enabled ? 1u : 0u};
    TW_ONEVALUE written = value;
    const bool set = FeederCapability(CAP_FEEDERENABLED, TWON_ONEVALUE, MSG_SET, written, container);
    if (enabled)
        return set;
    // Switching off is read back: some sources accept the call and keep the feeder.
    TW_ONEVALUE reread{};
    if (FeederCapability(CAP_FEEDERENABLED, TWON_ONEVALUE, MSG_GET, reread, container))
        return reread.Item != 1;
    return set;
}

bool TScanner::EnableFeeder() { return SetFeederEnabled(true); }

bool TScanner::DisableFeeder() { return SetFeederEnabled(false); }

void TScanner::Acquire(int UserArgument, const TPageEvent &OnPage) {
    if (sourceIdentity_.Id == 0)
        throw EScannerError("TWAIN source must be open; OpenSource not called");
    TW_USERINTERFACE ui{showUI_ ? kTwBoolTrue : TW_BOOL{0}, 0, twainWindow_};
    const platform::ScopeExit disable([&] { Call(&sourceIdentity_, DAT_USERINTERFACE, MSG_DISABLEDS, &ui); });
    if (!showUI_)
        ApplyCapabilities();
    if (!Call(&sourceIdentity_, DAT_USERINTERFACE, MSG_ENABLEDS, &ui))
        throw ETwainErrorCancel();
    RunTwainLoop(UserArgument, OnPage);
}

void TScanner::CloseSource() {
    if (sourceIdentity_.Id == 0)
        return;
    TW_USERINTERFACE ui{};
    Call(&sourceIdentity_, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    if (!Call(nullptr, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_))
        throw ETwainError("Unable to close TWAIN data source");
    std::memset(&sourceIdentity_, 0, sizeof sourceIdentity_);
}

bool TScanner::ProcessTwainEvent(TW_UINT16 &message) {
    // The event record stands for the program's message; the source manager only needs to be asked.
    int programEvent = 0;
    TW_EVENT event{&programEvent, 0};
    TW_UINT16 rc = 0;
    Call(&sourceIdentity_, DAT_EVENT, MSG_PROCESSEVENT, &event, &rc);
    message = event.TWMessage;
    return rc == TWRC_DSEVENT;
}

void TScanner::DispatchTwainMessage(TW_UINT16 message, int userArgument, const TPageEvent &onPage, bool &endFlag) {
    if (message == MSG_XFERREADY)
        TransferImages(userArgument, onPage, endFlag);
    else if (message == MSG_CLOSEDSREQ || message == MSG_CLOSEDSOK)
        endFlag = true;
}

void TScanner::TransferImages(int userArgument, const TPageEvent &onPage, bool &endFlag) {
    TW_INT16 pending = -1;
    int infoFailures = 0;
    while (pending != 0) {
        TW_IMAGEINFO info{};
        TW_UINT16 condition = TWCC_SUCCESS;
        if (!Call(&sourceIdentity_, DAT_IMAGEINFO, MSG_GET, &info, nullptr, DG_IMAGE, &condition)) {
            if (++infoFailures < kImageInfoAttempts)
                continue;
            ResetPendingTransfers(&sourceIdentity_, &appIdentity_, entry_);
            endFlag = true;
            throw ETwainError("Unable to get TWAIN image information: " + TwainConditionText(condition));
        }
        infoFailures = 0;
        platform::HGLOBAL dib = nullptr;
        TW_UINT16 rc = 0;
        Call(&sourceIdentity_, DAT_IMAGENATIVEXFER, MSG_GET, &dib, &rc, DG_IMAGE, &condition);
        const platform::ScopeExit free([&] { platform::GlobalFree(dib); });
        if (rc == TWRC_XFERDONE) {
            try {
                onPage(dib, static_cast<std::uint16_t>(info.XResolution.Whole),
                       static_cast<std::uint16_t>(info.YResolution.Whole), userArgument);
            } catch (...) {
                // The source must leave its transfer state, or closing it fails and that failure
                // would replace this one: the handler's exception is the one the caller sees.
                try {
                    EndTransfer(pending, &sourceIdentity_, &appIdentity_, entry_);
                    if (pending != 0)
                        ResetPendingTransfers(&sourceIdentity_, &appIdentity_, entry_);
                } catch (...) {
                }
                endFlag = true;
                throw;
            }
            EndTransfer(pending, &sourceIdentity_, &appIdentity_, entry_);
            if (pending == 0)
                endFlag = true;
        } else if (rc == TWRC_CANCEL) {
            EndTransfer(pending, &sourceIdentity_, &appIdentity_, entry_);
            if (pending != 0) {
                ResetPendingTransfers(&sourceIdentity_, &appIdentity_, entry_);
                pending = 0;
            }
            endFlag = true;
        } else {
            EndTransfer(pending, &sourceIdentity_, &appIdentity_, entry_);
            ResetPendingTransfers(&sourceIdentity_, &appIdentity_, entry_);
            pending = 0;
            endFlag = true;
            // A page lost on the way (a jam) must not pass for the end of the stack.
            throw ETwainError("TWAIN image transfer failed: " + TwainConditionText(condition));
        }
    }
}

void TScanner::RunTwainLoop(int userArgument, const TPageEvent &onPage) {
    // The source's messages are asked for whenever the program has nothing else to do; each is
    // handled as an event of its own, so dialogs, painting and a quit request keep flowing.
    QEventLoop loop;
    bool endFlag = false;
    bool busy = false;
    std::exception_ptr failure;
    auto poll = [&] {
        TW_UINT16 message = 0;
        if (endFlag || busy || !ProcessTwainEvent(message))
            return;
        busy = true;
        QMetaObject::invokeMethod(
            &loop,
            [&, message] {
                try {
                    DispatchTwainMessage(message, userArgument, onPage, endFlag);
                } catch (...) {
                    failure = std::current_exception();
                    endFlag = true;
                }
                busy = false;
                if (endFlag)
                    loop.exit(0);
            },
            Qt::QueuedConnection);
    };
    QMetaObject::Connection polling;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        polling = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, poll);
    poll();
    const int rc = loop.exec();
    QObject::disconnect(polling);
    if (failure)
        std::rethrow_exception(failure);
    if (!endFlag) {
        // The application was asked to quit while the source was enabled: the source's
        // transfers end here, and the request is made again for the loop that owns it.
        ResetPendingTransfers(&sourceIdentity_, &appIdentity_, entry_);
        QMetaObject::invokeMethod(qApp, [rc] { QCoreApplication::exit(rc); }, Qt::QueuedConnection);
    }
}

TScanner &ScannerInstance() {
    static std::unique_ptr<TScanner> instance;
    if (!instance)
        instance = std::make_unique<TScanner>();
    return *instance;
}

}  // namespace scan
