// A header declares nothing that no code uses: a declaration without a use (or without even a
// definition) tells its reader of a road that does not exist. A name counts as used when it
// stands anywhere in the repository's code (tests, benches and fuzz targets included, comments
// not) other than where it is declared or defined.
#include "source/declarations.h"
#include "source/source_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using sourcetree::TDeclaration;

// Declarations kept without a use, by header and name, each with why.
const std::set<std::pair<std::string, std::string>> kKept = {
    // The allocator's element type, which the standard containers read from any allocator.
    {"platform/large_block.h", "value_type"},
};

std::vector<std::string> NamedIn(const std::string &text) {
    std::vector<std::string> names;
    for (const TDeclaration &d : sourcetree::DeclarationsOf(text))
        if (d.named)
            names.push_back(d.name);
    return names;
}

}  // namespace

TEST(UnusedDeclarations, ReadsTheNamesAHeaderDeclares) {
    const struct {
        const char *text;
        std::vector<std::string> named;
    } cases[] = {
        {"int Free(int a);\nstatic std::string Other(const T &x) { return x(1); }\n", {"Free", "Other"}},
        {"namespace a { namespace b {\nvoid Deep();\n} }\n", {"Deep"}},
        {"class TBox : public TBase {\n  Q_OBJECT\npublic:\n  explicit TBox(int a);\n  ~TBox() override;\n"
         "  void Paint() override;\n  TBox(const TBox &) = delete;\nsignals:\n  void changed(int);\nprivate slots:\n"
         "  void onTimer();\n  int count_ = 0;\n  std::function<void()> done_;\n};\n",
         {"TBox", "changed", "onTimer"}},
        {"struct TFwd;\nenum class TKind : int { A, B };\nusing TAlias = std::vector<int>;\nusing std::string;\n",
         {"TKind", "TAlias"}},
        {"inline constexpr int kLimit = 5;\nextern const char *kNames[];\nconst std::map<int, int> kTable = {{1, 2}};\n",
         {"kLimit", "kNames", "kTable"}},
        {"template <typename T>\nT Twice(T x) { if (x) { return x; } return x + x; }\n#define MACRO(x) x\n"
         "// void Commented();\nconst char *Text() { return \"a { b ; c\"; }\n",
         {"Twice", "Text"}},
        {"void TBox::Paint() {\n  int inside = 1;\n}\nTBox::TBox(int a) : a_(a), b_{a} {}\nbool operator==(A, B);\n",
         {"Paint"}},
        {"constexpr std::size_t kBig = std::size_t{1} << 20, kSmall = 1;\nstruct TPair { int a; } kPair;\nvoid After();\n",
         {"kBig", "TPair", "After"}},
        {"enum TPlain { kOne, kTwo };\nenum class TScoped { One };\n", {"TScoped"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NamedIn(c.text), c.named) << c.text;
    // A member defined out of its class is the member's name, spelt with its class.
    const std::vector<TDeclaration> defined = sourcetree::DeclarationsOf("\nvoid TBox::Resize(int w) {\n}\n");
    ASSERT_EQ(defined.size(), 2u);
    EXPECT_EQ(defined[0].name, "TBox");
    EXPECT_FALSE(defined[0].named);
    EXPECT_EQ(defined[1].name, "Resize");
    EXPECT_TRUE(defined[1].named);
    EXPECT_EQ(defined[1].line, 2);
}

TEST(UnusedDeclarations, NoHeaderDeclaresWhatNothingUses) {
    // Where each name is declared or defined, and where the headers name it.
    std::map<std::string, int> declaredAt;
    std::map<std::string, std::vector<std::pair<std::string, int>>> inHeaders;
    for (const std::string &source : sourcetree::ProgramSources()) {
        for (const TDeclaration &d : sourcetree::DeclarationsOf(sourcetree::ReadText(sourcetree::RepoRoot() / source))) {
            ++declaredAt[d.name];
            if (d.named && source.ends_with(".h"))
                inHeaders[d.name].push_back({source, d.line});
        }
    }
    std::map<std::string, int> spelt;
    for (const std::string &source : sourcetree::AllSources()) {
        if (source.starts_with("tests/source/"))
            continue;  // the checks of the tree name what they look for
        for (const std::string &word :
             sourcetree::IdentifiersOf(sourcetree::WithoutComments(sourcetree::ReadText(sourcetree::RepoRoot() / source))))
            if (inHeaders.contains(word))
                ++spelt[word];
    }
    ASSERT_GT(inHeaders.size(), 1000u);
    std::set<std::pair<std::string, std::string>> unseen = kKept;
    for (const auto &[name, places] : inHeaders) {
        if (spelt[name] > declaredAt[name])
            continue;
        for (const auto &[header, line] : places)
            if (unseen.erase({header, name}) == 0)
                ADD_FAILURE() << header << ":" << line << ": " << name
                              << " is declared, but nothing uses it: remove it (or keep it in kKept, saying why)";
    }
    for (const auto &[header, name] : unseen)
        ADD_FAILURE() << name << " in " << header << " is used now (or gone): remove it from kKept";
}
