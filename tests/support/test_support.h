#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The folder of small committed fixtures (tests/data).
std::filesystem::path dataDir();

// A fresh folder below the system temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or with nullptr removes) an environment variable for one scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// Switches the C locale (LC_ALL) for one scope, e.g. to a German one whose decimal separator is
// ","; fails the test when the locale is not installed (scripts/install-deps.sh makes it).
class ScopedLocale {
public:
    explicit ScopedLocale(const char *name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    std::string old_;
};

// Whole-file helpers for fixtures.
std::string readFile(const std::filesystem::path &file);
void writeFile(const std::filesystem::path &file, const std::string &bytes);

// A PDF file of the objects (object n is objects[n - 1]) with a correct cross-reference table;
// the trailer gets /Size and /Root 1 0 R.
std::string pdfOfObjects(const std::vector<std::string> &objects, const std::string &header = "%PDF-1.4");
// A PDF of a page for each content stream, which may show text as /F1 (Helvetica in
// WinAnsiEncoding: "\374" in a string is "ü"); pageKeys go into every page's dictionary (its
// boxes, "/Rotate 90").
std::string pdfOfPages(const std::vector<std::string> &contents, const std::string &pageKeys = "/MediaBox [0 0 300 300]");

// A PDF of pageCount empty pages of 200 x 300 points, in one Pages node.
std::string emptyPagesPdf(int pageCount);

// True when an outside tool (a test oracle such as qpdf) is on PATH.
bool haveTool(const std::string &name);

// Keeps SANE's test backend mapped for the rest of the run, so the leak checker can name it when it
// reports the read buffer its reader thread leaves after a jam or a cancel (see lsan.supp).
void keepSaneTestBackendMapped();
// Whether the run loaded SANE's test backend. Its sane_cancel closes the pipe and then cancels the
// reader thread asynchronously; a reader that just met the closed pipe is inside strerror, holding
// libc's locale lock, and dies with it held, so a library destructor that frees a locale at exit
// waits forever. Such a run ends without library destructors, after the leak check (main_qt.cpp).
bool saneTestBackendUsed();
// True when every oracle tool is on PATH. Otherwise the test fails, naming the missing ones:
// scripts/install-deps.sh installs every oracle, so a missing one is a broken set-up, never a
// reason to pass. Use: if (!testsupport::requireTools({"qpdf"})) return;
bool requireTools(std::initializer_list<std::string_view> names);

// Writes the named files of tests/pdf_corpus/make_hostile.py (every one when names is empty) into
// folder; false when the script failed.
bool makeHostilePdfs(const std::filesystem::path &folder, const std::vector<std::string> &names = {});

// Runs a command line through the shell (test side only) and returns its exit status.
int runCommand(const std::string &commandLine);
// Runs a command line through the shell and returns what it wrote to standard output.
std::string captureCommand(const std::string &commandLine);

// An argument for the shell's command line, in single quotes whatever it holds.
std::string shellQuoted(const std::string &arg);

// A program's run as a process: its exit status (-1 when it did not exit) and what it wrote.
struct RunResult {
    int status = -1;
    std::string out, err;
};
// Runs program with args through the shell, each quoted, after env (assignments such as
// "LANG=C", or ""); standard output and error go to files in folder and are read back.
RunResult runProgram(const std::string &program, const std::vector<std::string> &args,
                     const std::filesystem::path &folder, const std::string &env = {});

}  // namespace testsupport
