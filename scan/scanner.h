#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/global_memory.h"
#include "platform/twain/twain.h"

// The scanner object: loads the TWAIN source manager, lists and opens a source, negotiates what
// the scan needs, enables the source and runs the loop TWAIN needs while the source is enabled,
// handing every page (a packed DIB) to a page handler.
namespace scan {

using namespace platform::twain;

class EScannerError : public platform::Exception { using Exception::Exception; };
class ETwainError : public platform::Exception { using Exception::Exception; };
// Enabling the source failed (the user cancelled its dialog at once, or it refused): no text.
class ETwainErrorCancel : public platform::Exception {
public:
    ETwainErrorCancel() : Exception("") {}
};
class EOutOfResources : public platform::Exception { using Exception::Exception; };

// Called once per page: the DIB (the caller's; freed after the call), the page's dpi and the
// user argument given to Acquire.
using TPageEvent = std::function<void(platform::HGLOBAL dib, std::uint16_t xRes, std::uint16_t yRes, int userArgument)>;

// The source manager's library: what LoadSourceManager loads. By default SANE's, through
// platform/twain; tests hand in a scripted source manager.
struct TSourceManagerLibrary {
    std::string folder;                             // empty: the system's library path
    std::string fileName = "libsane.so.1";
    std::function<bool(const std::string &path)> load;  // false: not loaded
    DSMENTRYPROC entry = nullptr;                   // null: the entry point is missing
    std::function<void()> unload;
};
TSourceManagerLibrary SaneSourceManagerLibrary();

// Image formats 0 to 5 as TWAIN pixel type and bit depth.
struct TwainImageFormat {
    TW_UINT16 pixelType;
    TW_UINT16 bitDepth;
};
inline constexpr TwainImageFormat kTwainImageFormats[] = {
    {TWPT_BW, 1}, {TWPT_GRAY, 4}, {TWPT_GRAY, 8}, {TWPT_PALETTE, 4}, {TWPT_PALETTE, 8}, {TWPT_RGB, 24},
};

// Image info asked this often before the transfer gives up (a source that keeps failing would
// otherwise hold the loop for ever).
inline constexpr int kImageInfoAttempts = 3;

// A call of the source manager. True on success, or when the source says "check status" and the
// status is success. condition, when given, receives the status of a call that did not succeed.
bool TwainCall(TW_IDENTITY *Destination, TW_IDENTITY *Origin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
               TW_MEMREF Data, TW_UINT16 *ReturnCode, DSMENTRYPROC Entry, TW_UINT16 *condition = nullptr);
// Sets one capability as a one-value container; the source's answer is not looked at.
void SetOneValueCapability(TW_UINT16 Cap, TW_UINT16 ItemType, TW_UINT32 Value, TW_IDENTITY *Destination,
                           TW_IDENTITY *Origin, DSMENTRYPROC Entry);
bool ResetPendingTransfers(TW_IDENTITY *Destination, TW_IDENTITY *Origin, DSMENTRYPROC Entry);
// Ends the current transfer; Pending -1 when more are pending, else 0.
void EndTransfer(TW_INT16 &Pending, TW_IDENTITY *Destination, TW_IDENTITY *Origin, DSMENTRYPROC Entry);
[[noreturn]] void RaiseOutOfResources();
// Path unchanged when empty or ending in "/"; else with "/" appended.
std::string AddPathDelimiter(const std::string &Path);
// A condition code in words, for the messages of failed transfers.
std::string TwainConditionText(TW_UINT16 condition);

class TScanner {
public:
    TScanner();
    ~TScanner();
    TScanner(const TScanner &) = delete;
    TScanner &operator=(const TScanner &) = delete;

    void SetProductName(const std::string &Text);
    void SetShowUI(bool Value) { showUI_ = Value; }
    void SetXResolution(std::uint16_t Value) { xResolution_ = Value; }
    void SetYResolution(std::uint16_t Value) { yResolution_ = Value; }
    void SetImageFormat(int Value) { imageFormat_ = Value; }
    // The window the source manager's and the source's dialogs belong to (a QWidget*); null: none.
    TW_HANDLE ParentWindow = nullptr;
    // Where the source manager comes from; SANE's unless a test says otherwise.
    void SetSourceManagerLibrary(TSourceManagerLibrary library) { library_ = std::move(library); }

    bool SourceManagerAvailable();
    void LoadSourceManager();
    void UnloadSourceManager();
    bool SelectSource();
    void GetDefaultSource();
    void OpenSource();
    void Acquire(int UserArgument, const TPageEvent &OnPage);
    void CloseSource();
    void ApplyCapabilities();
    bool FeederLoaded();
    bool EnableFeeder();
    bool DisableFeeder();

    // What the object holds, for its users and tests.
    const TW_IDENTITY &AppIdentity() const { return appIdentity_; }
    const TW_IDENTITY &SourceIdentity() const { return sourceIdentity_; }
    std::vector<std::string> SourceNames() const;
    int SelectedSource() const { return selectedSource_; }

private:
    struct SourceEntry {
        std::string name;
        TW_IDENTITY identity;
    };

    bool ProcessTwainEvent(TW_UINT16 &message);
    void DispatchTwainMessage(TW_UINT16 message, int userArgument, const TPageEvent &onPage, bool &endFlag);
    void TransferImages(int userArgument, const TPageEvent &onPage, bool &endFlag);
    void RunTwainLoop(int userArgument, const TPageEvent &onPage);
    bool Call(TW_IDENTITY *dest, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF data, TW_UINT16 *rc = nullptr,
              TW_UINT32 DG = DG_CONTROL, TW_UINT16 *condition = nullptr);
    bool FeederCapability(TW_UINT16 cap, TW_UINT16 conType, TW_UINT16 msg, TW_ONEVALUE &value, TW_HANDLE &container);
    bool SetFeederEnabled(bool enabled);

    TSourceManagerLibrary library_;
    bool libraryLoaded_ = false;
    bool managerOpen_ = false;
    DSMENTRYPROC entry_ = nullptr;
    TW_HANDLE twainWindow_ = nullptr;
    TW_IDENTITY appIdentity_{};
    TW_IDENTITY sourceIdentity_{};
    bool showUI_ = true;
    std::uint16_t xResolution_ = 200;
    std::uint16_t yResolution_ = 200;
    int imageFormat_ = 0;
    bool singletonOwner_ = false;
    std::vector<SourceEntry> sources_;
    int selectedSource_ = -1;
    bool showIndicators_ = true;
    bool useFeeder_ = false;
};

// The one scanner of the process, made on first use.
TScanner &ScannerInstance();

}  // namespace scan
