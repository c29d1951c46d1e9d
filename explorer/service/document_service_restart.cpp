#include "explorer/service/document_service_restart.h"

#include "explorer/base/helper_programs.h"
#include "platform/process.h"
#include "platform/qt/qstr.h"

#include <QtGlobal>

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

bool RenderServerWanted() {
    // ORVIK_RENDER_SERVER names another server program, or with an empty value none (tests).
    return !(qEnvironmentVariableIsSet("ORVIK_RENDER_SERVER") && qgetenv("ORVIK_RENDER_SERVER").isEmpty());
}

std::string StartRenderServerReason() {
    if (!RenderServerWanted())
        return "PDF Render wird nicht gestartet.";
    const QString chosen = qEnvironmentVariable("ORVIK_RENDER_SERVER");
    const QString program = FindHelperProgram(THelperProgram::RenderServer, chosen);
    if (program.isEmpty())
        return "PDF Render lässt sich nicht starten: " +
               platform::toStdString(MissingProgramMessage(THelperProgram::RenderServer, chosen));
    if (platform::StartServerProgram(platform::toStdString(program), {}) == 0)
        return "PDF Render lässt sich nicht starten: " + platform::toStdString(program);
    return {};
}

bool StartRenderServer() { return RenderServerWanted() && StartRenderServerReason().empty(); }

TRenderServerRestart ProgramServerRestart()
{
    if (!RenderServerWanted()) return {};
    // One restarter for the process: the main window and the views share one server.
    static const auto restarter = std::make_shared<TRenderServerRestarter>(StartRenderServerReason);
    return [restarter = restarter] { return restarter->Restart(); };
}

}  // namespace explorer
