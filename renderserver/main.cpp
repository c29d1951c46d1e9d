#include "platform/large_block.h"
#include "renderserver/facade_renderer.h"
#include "renderserver/pelmora_usage.h"
#include "renderserver/render_server.h"
#include "renderserver/thumbnail_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    platform::ReturnLargeBlocksOnFree();
    // Before any thread starts: the band and thumbnail workers' heaps each kept what they freed,
    // a hundred MB and more after a scroll through a manual. One heap for every thread, though,
    // had the find's three words workers (a heap block for every object and word they read) wait
    // for its lock: "Alle" on a 573-page manual spent a third of Pelmora's CPU in the heap. Two
    // heaps took it from 4.1 to 2.7 s; four were hardly faster, and every first request on a new heap
    // waited for its pages (a kept outline's 40 ms became 150).
    platform::LimitHeapArenas(2);
    if (argc > 1 && renderserver::IsHelpOption(argv[1])) {
        std::fputs(renderserver::PelmoraUsage().c_str(), stdout);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == renderserver::ThumbnailOption)
        return renderserver::ThumbnailMain(std::vector<std::string>(argv + 2, argv + argc));
    const auto renders = std::make_shared<renderserver::OpenFacades>(2);
    return renderserver::RenderServerMain(argc, argv, renderserver::FacadePageRenderer(renders),
                                          [renders](platform::Clock::Duration unused) { renders->ForgetUnusedFor(unused); });
}
