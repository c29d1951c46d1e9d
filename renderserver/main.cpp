#include "platform/large_block.h"
#include "renderserver/facade_renderer.h"
#include "renderserver/render_server.h"
#include "renderserver/thumbnail_command.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
    platform::ReturnLargeBlocksOnFree();
    if (argc > 1 && std::string(argv[1]) == renderserver::ThumbnailOption)
        return renderserver::ThumbnailMain(std::vector<std::string>(argv + 2, argv + argc));
    return renderserver::RenderServerMain(argc, argv, renderserver::FacadePageRenderer());
}
