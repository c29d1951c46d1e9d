#include "platform/large_block.h"
#include "renderserver/facade_renderer.h"
#include "renderserver/render_server.h"

int main(int argc, char **argv) {
    platform::ReturnLargeBlocksOnFree();
    return renderserver::RenderServerMain(argc, argv, renderserver::FacadePageRenderer());
}
