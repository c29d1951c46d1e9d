#include "explorer/service/document_service_restart.h"

#include "explorer/app/explorer_main.h"

#include <memory>

namespace explorer {

std::string TRenderServerRestarter::Restart()
{
    std::lock_guard guard(mutex_);
    const platform::Clock::TimePoint now = platform::clock().now();
    if (started_ && now - last_ < platform::Clock::Duration(kIntervalMs)) return reason_;
    started_ = true;
    last_ = now;
    reason_ = start_();
    return reason_;
}

TRenderServerRestart ProgramServerRestart()
{
    if (!RenderServerWanted()) return {};
    // One restarter for the process: the main window and the views share one server.
    static const auto restarter = std::make_shared<TRenderServerRestarter>(StartRenderServerReason);
    return [restarter = restarter] { return restarter->Restart(); };
}

}  // namespace explorer
