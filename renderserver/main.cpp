#include "renderserver/render_server.h"

int main(int argc, char **argv) {
    return renderserver::RenderServerMain(argc, argv, [](const std::string &, int, int, int) {
        return renderserver::PageImage{};
    });
}
