// "Text erkennen" drives orvik-ocr as a child process; here a stand-in program plays its part.
#include "explorer/recognition/text_recognition.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "foundation/user_mode.h"
#include "platform/scope_exit.h"
#include "scan/scan_text.h"
#include "support/test_support.h"

namespace {

// Writes an executable shell script named name into dir and returns its path, so a test decides
// the program's arguments, stderr output and exit code.
QString Script(const testsupport::TempDir &dir, const std::string &name, const std::string &body)
{
    const std::filesystem::path path = dir / name;
    testsupport::writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return QString::fromStdString(path.string());
}

}  // namespace

TEST(TextRecognition, ProgressLinesCountMessagesAndExitCodesReachTheUser)
{
    testsupport::TempDir dir;
    const std::string args = (dir / "args.txt").string();
    // The script saves its arguments to args.txt, prints two progress lines and one message line
    // to stderr, and exits with 3.
    const QString program = Script(dir, "ocr3",
                                   "echo \"$@\" > " + args +
                                       "\nprintf 'Seite 1 von 2\\nSeite 2 von 2\\norvik-ocr: Seite 2 ohne Text: <leer>\\n' >&2"
                                       "\nexit 3\n");
    // No parent widget; RecogniseText runs the given program on the PDF path and gathers exit
    // code, messages and cancellation.
    const explorer::TRecognitionOutcome outcome = explorer::RecogniseText(nullptr, QStringLiteral("/x/a.pdf"), program);
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_FALSE(outcome.Cancelled);
    // Only the line with the program's prefix reaches Messages; the "Seite n von m" progress lines
    // are left out.
    EXPECT_EQ(outcome.Messages, QStringLiteral("orvik-ocr: Seite 2 ohne Text: <leer>\n"));
    // With no language set, the arguments are --in-place, --progress and the file, in that order.
    EXPECT_EQ(testsupport::readFile(args), "--in-place --progress /x/a.pdf\n");
    // For exit 3 the text gets a bold heading, the program prefix is dropped from the line and its
    // angle brackets are HTML-escaped.
    EXPECT_EQ(explorer::RecognitionMessage(outcome),
              QStringLiteral("<b>Nicht auf jeder Seite wurde Text erkannt:</b><br>Seite 2 ohne Text: &lt;leer&gt;"));

    const struct {
        int exitCode;
        const char *message;
    } cases[] = {{0, "Der Text wurde erkannt."}, {2, "<b>Fehler:<br></b>"}};
    for (const auto &c : cases) {
        explorer::TRecognitionOutcome plain;
        plain.ExitCode = c.exitCode;
        EXPECT_EQ(explorer::RecognitionMessage(plain), QString::fromUtf8(c.message));
    }
    // An empty program path counts as a missing program: exit code 2, and the message tells the
    // user to run the setup script again.
    const explorer::TRecognitionOutcome missing = explorer::RecogniseText(nullptr, QStringLiteral("/x/a.pdf"), QString());
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_EQ(explorer::RecognitionMessage(missing),
              QStringLiteral("<b>Fehler:<br></b>Das Programm orvik-ocr fehlt; bitte ./run.sh erneut ausführen."));
}

TEST(TextRecognition, AbbrechenEndsTheProgram)
{
    testsupport::TempDir dir;
    // exec replaces the shell with sleep, so ending the process ends the sleep itself.
    const QString program = Script(dir, "slow", "printf 'Seite 1 von 9\\n' >&2\nexec sleep 600\n");
    // After 200 ms this clicks the button of the progress dialog RecogniseText shows. The timer
    // can only fire while RecogniseText handles events during its wait.
    QTimer::singleShot(200, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
                if (auto *button = dialog->findChild<QPushButton *>()) button->click();
    });
    const explorer::TRecognitionOutcome outcome = explorer::RecogniseText(nullptr, QStringLiteral("/x/a.pdf"), program);
    EXPECT_TRUE(outcome.Cancelled);
    // A cancelled run yields an empty message, so nothing is shown.
    EXPECT_TRUE(explorer::RecognitionMessage(outcome).isEmpty());
}

// The languages set for recognition reach orvik-ocr; the usual ones need no option.
TEST(TextRecognition, LanguagesSetForRecognitionArePassedOn)
{
    testsupport::TempDir dir;
    const std::string previous = foundation::GetUserModeFolder();
    // Settings go to the temp folder, so writing the languages key leaves the user's own settings
    // alone; restore puts the previous folder back when the test ends.
    foundation::SetUserModeFolder(dir.path().string() + "/");
    const platform::ScopeExit restore([&] { foundation::SetUserModeFolder(previous); });
    const std::string args = (dir / "args.txt").string();
    const QString program = Script(dir, "ocr0", "echo \"$@\" > " + args + "\nexit 0\n");
    const struct {
        const char *languages;
        const char *expected;
    } cases[] = {
        {"deu+fra", "--lang deu+fra --in-place --progress /x/a.pdf\n"},
        {"deu+eng", "--in-place --progress /x/a.pdf\n"},
    };
    for (const auto &c : cases) {
        foundation::WriteUserModeString(scan::kLanguagesKey, c.languages);
        EXPECT_EQ(explorer::RecogniseText(nullptr, QStringLiteral("/x/a.pdf"), program).ExitCode, 0);
        EXPECT_EQ(testsupport::readFile(args), c.expected) << c.languages;
    }
}
