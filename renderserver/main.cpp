#include "platform/large_block.h"
#include "renderserver/facade_renderer.h"
#include "renderserver/pelmora_usage.h"
#include "renderserver/render_server.h"
#include "renderserver/thumbnail_command.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    platform::ReturnLargeBlocksOnFree();
    if (argc > 1 && renderserver::IsHelpOption(argv[1])) {
        std::fputs(renderserver::PelmoraUsage().c_str(), stdout);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == renderserver::ThumbnailOption)
        return renderserver::ThumbnailMain(std::vector<std::string>(argv + 2, argv + argc));
    return renderserver::RenderServerMain(argc, argv, renderserver::FacadePageRenderer());
}
