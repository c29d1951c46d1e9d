#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/twain/twain.h"

// The TWAIN source manager of this program, over SANE: a DSM_Entry with the triplets the scanner
// object sends. Source manager open and close are sane_init and sane_exit; the sources are SANE's
// devices; a source's capabilities map to its SANE options ("resolution", "mode", "depth",
// "source"); image info starts a frame, the native transfer reads it into a packed DIB.
namespace platform::twain {

// The settings the source dialog shows and edits.
struct SourceSettings {
    std::vector<std::string> modes;  // SANE's scan modes ("Gray", "Color", ...)
    std::string mode;
    int resolutionMin = 0;
    int resolutionMax = 0;
    int resolution = 0;
    bool hasFeeder = false;
    bool feeder = false;
};

// A page being read on a worker thread while the program keeps its windows alive.
struct TransferJob {
    std::function<void()> run;          // on the worker thread; returns when the page is read
    std::function<void()> cancel;       // from the program's thread: makes run() end soon
    std::function<double()> progress;   // share read, 0 to 1; any thread
    int page = 0;                       // this page's number since the source was enabled, from 1
    int pageCount = 0;                  // the run's pages when known (a flatbed's one); 0: a feeder's, open
};

// What the source manager asks of the program it runs in. The plain host shows nothing: it keeps
// the current source, takes the settings as they are and reads on the caller's thread.
class TwainHost {
public:
    virtual ~TwainHost() = default;
    // The source choice; the index chosen or -1 when the user cancelled.
    virtual int ChooseSource(TW_HANDLE parent, const std::vector<std::string> &names, int current);
    // The source dialog. Answers later, through done (true: scan with the settings), on the
    // program's thread; it may answer at once.
    virtual void ShowSourceDialog(TW_HANDLE parent, SourceSettings &settings, std::function<void(bool)> done);
    // Takes a source dialog still shown away without an answer (the source is disabled or closed).
    virtual void CloseSourceDialog();
    // Runs job.run to its end; with showProgress the user sees the share and may cancel.
    virtual void RunTransfer(TW_HANDLE parent, bool showProgress, const TransferJob &job);
    // A page was read whole; pages is the count read since the source was enabled. A feeder
    // brings many pages in one run, and the user wants to see them arrive.
    virtual void PageReceived(int pages);
    // The source is disabled or closed: whatever the host shows for the run's transfers goes.
    virtual void TransfersEnded();
};

// The host the source manager asks from now on; null: the plain host. Not owned.
void SetTwainHost(TwainHost *host);

// Loads the source manager's library (libsane.so.1 or the path given); false when it does not load.
bool LoadSaneSourceManager(const std::string &libraryPath);
// The entry point of the loaded source manager.
TW_UINT16 SaneDSM_Entry(TW_IDENTITY *pOrigin, TW_IDENTITY *pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                        TW_MEMREF pData);
// Closes what is still open and frees the library.
void UnloadSaneSourceManager();

// Our own condition code: the feeder has no more paper.
inline constexpr TW_UINT16 TWCC_NOPAPER = 0x8001;

// Where the chosen source is remembered between runs (the SANE device name).
inline constexpr const char *kDefaultSourceKey = "HKEY_CURRENT_USER\\Software\\Larkspan\\TWAIN";
inline constexpr const char *kDefaultSourceName = "DefaultSource";

}  // namespace platform::twain
