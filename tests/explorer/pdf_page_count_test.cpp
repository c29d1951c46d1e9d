#include "explorer/preview/pdf_page_count.h"

#include "explorer/preview/preview_password_question.h"
#include "foundation/user_mode.h"
#include "platform/scope_exit.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace {

using explorer::TPdfOpening;
using explorer::TPdfPageCounter;
using pdf::TOpenFailure;

std::string makePdf(int pageCount) { return testsupport::emptyPagesPdf(pageCount); }

// Page trees that loop, reach one page a trillion ways, or name it a million times, packed small.
const char *const kPageTreeBombs[] = {"page_tree_loop.pdf", "page_tree_dag_40_levels.pdf", "page_tree_1m_kids_packed.pdf"};

// The opening that passes its CPU budget is given up: the caller hears so at once and goes on; the
// opening itself ends on its own thread, and the counter waits for it only when it goes. The
// million kids are far more to read than a budget of a millisecond allows on any machine.
TEST(PdfPageCounter, AnOpeningPastItsBudgetIsGivenUp)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::makeHostilePdfs(dir.path(), {"page_tree_1m_kids_packed.pdf"}));
    const std::string bomb = (dir / "page_tree_1m_kids_packed.pdf").string();
    testsupport::writeFile(dir / "one.pdf", makePdf(1));
    TPdfPageCounter counter(std::chrono::milliseconds(1));
    const TPdfOpening opening = counter.Open(bomb, {});
    EXPECT_TRUE(opening.overBudget);
    EXPECT_EQ(opening.pages, 0);
    // The next opening is not held up by the one given up.
    TPdfPageCounter generous;
    EXPECT_EQ(generous.Open((dir / "one.pdf").string(), {}).pages, 1);
}

// With the default budget every page-tree bomb is answered, counted or given up, and the openings
// given up end by themselves: the counter's end waits for them and the test would hang otherwise.
TEST(PdfPageCounter, EveryPageTreeBombIsAnsweredAndEnds)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::makeHostilePdfs(dir.path(), {std::begin(kPageTreeBombs), std::end(kPageTreeBombs)}));
    {
        TPdfPageCounter counter;
        for (const char *name : kPageTreeBombs) {
            const TPdfOpening opening = counter.Open((dir / name).string(), {});
            EXPECT_TRUE(opening.overBudget || opening.pages > 0 || opening.failure != TOpenFailure::None) << name;
        }
    }
}

// The settings may give the budget in milliseconds; a missing, zero or negative one keeps 250 ms.
TEST(PdfPageCounter, TheBudgetComesFromTheSettings)
{
    testsupport::TempDir dir;
    const std::string settings = foundation::GetUserModeFolder();
    foundation::SetUserModeFolder((dir / "settings").string() + "/");
    const platform::ScopeExit restore([&] { foundation::SetUserModeFolder(settings); });
    using std::chrono::milliseconds;
    EXPECT_EQ(explorer::PageCountBudgetSetting(), milliseconds(250));
    for (const auto &[written, budget] : {std::pair{1500, 1500}, {0, 250}, {-3, 250}}) {
        foundation::WriteUserModeInteger(explorer::kPageCountBudgetKey, written);
        EXPECT_EQ(explorer::PageCountBudgetSetting(), milliseconds(budget)) << written;
    }
}

TEST(PreviewPasswordQuestion, AsksUntilAPasswordOpensTheFileAndKeepsIt)
{
    if (!testsupport::requireTools({"qpdf"})) return;
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain.pdf", makePdf(2));
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && qpdf --encrypt geheim own 256 -- plain.pdf locked.pdf"), 0);
    const std::string locked = (dir / "locked.pdf").string();
    std::vector<std::pair<QString, bool>> asked;
    std::vector<QString> answers{QStringLiteral("falsch"), QStringLiteral("geheim")};
    explorer::TPreviewPasswordQuestion question(
        nullptr,
        [&](const QString &name, bool wrong) -> std::optional<QString> {
            asked.emplace_back(name, wrong);
            if (answers.empty()) return std::nullopt;
            const QString answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        },
        // AES-256's password check is slow under the sanitizers: a budget no machine reaches, so
        // that only the question's own behaviour is tested here.
        nullptr, std::chrono::minutes(5));
    EXPECT_EQ(question.Open(locked).failure, TOpenFailure::PasswordNeeded);
    EXPECT_TRUE(asked.empty()) << "opening never asks";
    EXPECT_TRUE(question.Ask(locked));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(QStringLiteral("locked.pdf"), false));
    EXPECT_EQ(asked[1], std::make_pair(QStringLiteral("locked.pdf"), true));
    EXPECT_EQ(question.PasswordFor(locked), "geheim");
    EXPECT_EQ(question.Open(locked).pages, 2);
    // The file replaced by one the kept password does not open: the password is forgotten.
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && qpdf --encrypt anders own 256 -- plain.pdf locked.pdf"), 0);
    EXPECT_EQ(question.Open(locked).failure, TOpenFailure::PasswordWrong);
    EXPECT_TRUE(question.PasswordFor(locked).empty());
    EXPECT_FALSE(question.Ask(locked)) << "cancelled";
}

}  // namespace
