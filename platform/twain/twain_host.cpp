// What a program that sets no host of its own gets: the current source kept, settings taken as
// they are, transfers run at once.
#include "platform/twain/sane_dsm.h"

namespace platform::twain {

int TwainHost::ChooseSource(TW_HANDLE, const std::vector<std::string> &, int current) { return current; }

void TwainHost::ShowSourceDialog(TW_HANDLE, SourceSettings &, std::function<void(bool)> done) { done(true); }

void TwainHost::CloseSourceDialog() {}

void TwainHost::RunTransfer(TW_HANDLE, bool, const TransferJob &job) { job.run(); }

void TwainHost::PageReceived(int) {}

void TwainHost::TransfersEnded() {}

}  // namespace platform::twain
