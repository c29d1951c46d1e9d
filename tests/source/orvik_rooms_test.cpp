// Orvik's sources lie in rooms by role, ranked as the engine's folders are: a room includes its
// own headers and those of rooms below it, never one beside or above it, so the list, the preview
// and the file commands can each be read (and tested) with what lies under them alone.
#include "source/source_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Bottom up. base: what every room shares; service: the render server's client; files: the file
// commands, undo, import and paste, opening and printing; search, recognition, scan and filing:
// the wiring of the index, text recognition, the scan road and filing; invoice: e-invoices read
// for the list and the preview; preview: the preview and its parts; thumbnails: the list's
// pictures; list: the list, its rows and views; all_documents: the all-documents and orders
// views; app: the main window and the program's start.
const std::map<std::string, int> kRoomRank = {
    {"base", 0},      {"files", 1},   {"filing", 1},     {"recognition", 1}, {"scan", 1},
    {"search", 1},    {"service", 1}, {"invoice", 2},    {"preview", 3},     {"thumbnails", 4},
    {"list", 5},      {"all_documents", 6},              {"app", 7},
};

// The room of a path below explorer/ ("preview/image_view.h" -> "preview"); "" directly in it.
std::string RoomOf(const std::string &below) {
    const std::size_t slash = below.find('/');
    return slash == std::string::npos ? std::string() : below.substr(0, slash);
}

}  // namespace

TEST(OrvikRooms, EverySourceInARoomIncludingOnlyRoomsBelow) {
    const std::string prefix = "explorer/";
    int files = 0;
    for (const std::string &source : sourcetree::ProgramSources()) {
        if (!source.starts_with(prefix))
            continue;
        ++files;
        const std::string room = RoomOf(source.substr(prefix.size()));
        const auto own = kRoomRank.find(room);
        if (own == kRoomRank.end()) {
            ADD_FAILURE() << source << ": every source of explorer/ lies in a room of kRoomRank";
            continue;
        }
        for (const std::string &line : sourcetree::ReadLines(sourcetree::RepoRoot() / source)) {
            const std::string target = sourcetree::QuotedInclude(line);
            if (!target.starts_with(prefix))
                continue;
            const std::string other = RoomOf(target.substr(prefix.size()));
            const auto rank = kRoomRank.find(other);
            if (rank == kRoomRank.end())
                ADD_FAILURE() << source << ": " << target << " lies in no room";
            else if (other != room && rank->second >= own->second)
                ADD_FAILURE() << source << " (" << room << ") includes " << target << " of a room not below it";
        }
    }
    EXPECT_GT(files, 150);
}
