// Units (a header with its sources: pdf_page.h, pdf_page.cpp) include each other without loops in
// every folder of the programs and libraries: two units in a loop can be neither read, tested nor
// moved one without the other, and a loop grows by itself. A loop is broken by a seam: what both
// need in a header of its own, or a part moved to the unit that uses it. The few loops that are one
// design, classes that refer to each other by their nature, are named below.
#include "source/source_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TUnitGraph = std::map<std::string, std::set<std::string>>;  // unit -> units it includes
using TLoop = std::set<std::string>;

// Loops kept on purpose; the list only shrinks (a loop no longer there fails too).
const std::set<TLoop> kAllowedLoops = {
    // A data set, its data sources and its fields tell each other of every change, both ways.
    {"foundation/dataset/data_set", "foundation/dataset/data_source", "foundation/dataset/field"},
    // A virtual data set and its provider call each other (the provider keeps the set's records,
    // the set's cursor moves through the provider); the blob streams and the stream format work
    // on both.
    {"foundation/dataset/mem_blob_stream", "foundation/dataset/record_store", "foundation/dataset/record_stream_format",
     "foundation/dataset/virtual_data_set"},
    // A popup menu, its items (which open submenus) and the painter that draws both.
    {"ui/menus/menu_painter", "ui/menus/ox_menu_item", "ui/menus/ox_popup_menu"},
    // The bound tree's link between a data set and the tree, its model and its header's menu.
    {"ui/tree/data_tree_model", "ui/tree/header_popup_menu", "ui/tree/vts_data_link"},
    // A PDF object and the structures (arrays, dictionaries, streams) that hold objects.
    {"pdf/objects/objects", "pdf/objects/structure"},
};

std::string UnitOf(const std::string &source) { return fs::path(source).replace_extension().generic_string(); }

// The units of the given sources and what each includes of them; an include of anything else (a
// system header, a test's support) is no edge.
TUnitGraph UnitGraph(const std::vector<std::string> &sources) {
    const std::set<std::string> known(sources.begin(), sources.end());
    TUnitGraph graph;
    for (const std::string &source : sources) {
        const std::string unit = UnitOf(source);
        graph[unit];
        for (const std::string &line : sourcetree::ReadLines(sourcetree::RepoRoot() / source)) {
            const std::string target = sourcetree::QuotedInclude(line);
            if (known.contains(target) && UnitOf(target) != unit)
                graph[unit].insert(UnitOf(target));
        }
    }
    return graph;
}

// The loops of a graph: its strongly connected sets of more than one unit (Tarjan's search).
std::vector<TLoop> Loops(const TUnitGraph &graph) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<TLoop> loops;
    int next = 0;
    std::function<void(const std::string &)> visit = [&](const std::string &unit) {
        index[unit] = low[unit] = next++;
        stack.push_back(unit);
        onStack.insert(unit);
        if (const auto it = graph.find(unit); it != graph.end())
            for (const std::string &other : it->second) {
                if (!index.contains(other)) {
                    visit(other);
                    low[unit] = std::min(low[unit], low[other]);
                } else if (onStack.contains(other)) {
                    low[unit] = std::min(low[unit], index[other]);
                }
            }
        if (low[unit] != index[unit])
            return;
        TLoop loop;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            loop.insert(member);
        } while (member != unit);
        if (loop.size() > 1)
            loops.push_back(loop);
    };
    for (const auto &[unit, includes] : graph)
        if (!index.contains(unit))
            visit(unit);
    return loops;
}

// How a loop goes round: each unit with what it includes of the loop.
std::string Described(const TLoop &loop, const TUnitGraph &graph) {
    std::string text;
    for (const std::string &unit : loop) {
        text += "\n  " + unit + " ->";
        for (const std::string &other : graph.at(unit))
            if (loop.contains(other))
                text += " " + other;
    }
    return text;
}

}  // namespace

TEST(IncludeLoops, LoopsAreTheStronglyConnectedUnits) {
    const TUnitGraph graph = {
        {"a", {"b"}}, {"b", {"c"}}, {"c", {"a", "d"}},  // a loop of three
        {"d", {"e"}}, {"e", {}},                        // a chain below it
        {"f", {"g"}}, {"g", {"f"}},                     // a loop of two
        {"h", {"a", "e"}},                              // into a loop, not part of it
    };
    std::vector<TLoop> loops = Loops(graph);
    std::sort(loops.begin(), loops.end());
    EXPECT_EQ(loops, (std::vector<TLoop>{{"a", "b", "c"}, {"f", "g"}}));
    EXPECT_TRUE(Loops({{"x", {"y"}}, {"y", {}}}).empty());
}

TEST(IncludeLoops, NoUnitsInALoopButTheNamedOnes) {
    const std::vector<std::string> sources = sourcetree::ProgramSources();
    ASSERT_GT(sources.size(), 500u);
    const TUnitGraph graph = UnitGraph(sources);
    std::set<TLoop> unseen = kAllowedLoops;
    for (const TLoop &loop : Loops(graph))
        if (unseen.erase(loop) == 0)
            ADD_FAILURE() << "units include each other in a loop; break it with a seam:" << Described(loop, graph);
    for (const TLoop &loop : unseen)
        ADD_FAILURE() << "no longer a loop as named, remove it from kAllowedLoops: " << *loop.begin() << " ...";
}
