/*
 * Shared helpers for the tests. TempDir, ScopedEnv and ScopedLocale change process state in their
 * constructors and put it back in their destructors. pdfOfPages and emptyPagesPdf assemble object
 * lists that pdfOfObjects numbers from 1 and closes with a PdfBuilder cross-reference table. Each
 * shell helper except captureCommand goes through runCommand, and runProgram quotes every argument
 * with shellQuoted.
 */
#include "support/test_support.h"

#include "support/pdf_builder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace testsupport {

std::filesystem::path dataDir() { return ORVIK_TEST_DATA_DIR; }

// Names come from std::random_device. create_directory returns false when the name already exists,
// so the loop tries another name, up to 100 times before throwing.
TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("orvik-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test folder");
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// The old value is copied before setenv can invalidate getenv's pointer. hadOld_ tells "unset"
// apart from "set to empty", so the destructor can restore either state.
ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) {
        old_ = old;
        hadOld_ = true;
    }
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// The locale query's result is copied at once because the next setlocale may overwrite it. A
// missing locale only adds a failure; the test goes on in the old locale.
ScopedLocale::ScopedLocale(const char *name) : old_(std::setlocale(LC_ALL, nullptr)) {
    if (!std::setlocale(LC_ALL, name))
        ADD_FAILURE() << "locale " << name << " is not installed (scripts/install-deps.sh makes it)";
}

ScopedLocale::~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }

// A missing or empty file gives an empty string.
std::string readFile(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path &file, const std::string &bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The POSIX `command -v` lookup exits with 0 only when the name resolves.
bool haveTool(const std::string &name) {
    return runCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

// Every missing name is collected, so {"qpdf", "mutool"} with both absent reports "qpdf, mutool".
bool requireTools(std::initializer_list<std::string_view> names) {
    std::string missing;
    for (const std::string_view name : names)
        if (!haveTool(std::string(name)))
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (missing.empty())
        return true;
    ADD_FAILURE() << "oracle tools missing: " << missing << " (scripts/install-deps.sh installs them)";
    return false;
}

// Object k + 1 is objects[k]. /Size counts object 0 as well, so three objects give /Size 4 and a
// table starting "0 4".
std::string pdfOfObjects(const std::vector<std::string> &objects, const std::string &header) {
    testpdf::PdfBuilder b(header + "\n");
    for (std::size_t k = 0; k < objects.size(); ++k)
        b.object(static_cast<int>(k + 1), objects[k]);
    b.finish(b.classicXref("/Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R"));
    return b.bytes();
}

// Slot 2 is a placeholder that is filled once the kids are known. Each page takes two numbers, the
// page and then its stream: the first content gets 4 and 5, the second 6 and 7.
std::string pdfOfPages(const std::vector<std::string> &contents, const std::string &pageKeys) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    std::string kids;
    for (const std::string &content : contents) {
        const std::size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R " + pageKeys + " /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    return pdfOfObjects(objects);
}

// Pages are numbered from 3. A pageCount of 0 gives empty Kids and /Count 0.
std::string emptyPagesPdf(int pageCount) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pageCount; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    for (int i = 0; i < pageCount; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    return pdfOfObjects(objects);
}

// The script is found beside the data folder, in pdf_corpus. With no names, only the folder is
// passed.
bool makeHostilePdfs(const std::filesystem::path &folder, const std::vector<std::string> &names) {
    std::string command =
        "/usr/bin/python3 '" + (dataDir().parent_path() / "pdf_corpus" / "make_hostile.py").string() + "' '" + folder.string() + "'";
    for (const std::string &name : names)
        command += " '" + name + "'";
    return runCommand(command) == 0;
}

// On POSIX, std::system returns a wait status. A process that did not exit normally, for example
// one killed by a signal, gives -1.
int runCommand(const std::string &commandLine) {
    const int status = std::system(commandLine.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The reader stops at end of file. pclose runs through the unique_ptr, and its exit status is
// dropped. If popen fails, the result is empty.
std::string captureCommand(const std::string &commandLine) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(commandLine.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe.get())) > 0)
        out.append(buf, n);
    return out;
}

// Each quote closes the quoting, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &arg) {
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

RunResult runProgram(const std::string &program, const std::vector<std::string> &args,
                     const std::filesystem::path &folder, const std::string &env) {
    // env stays unquoted so that its assignments apply to the program.
    std::string line = env.empty() ? shellQuoted(program) : env + " " + shellQuoted(program);
    for (const std::string &a : args)
        line += " " + shellQuoted(a);
    // Both output files have fixed names, so each run in the same folder overwrites the last one's
    // output.
    const std::filesystem::path out = folder / "run-stdout.txt", err = folder / "run-stderr.txt";
    line += " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    RunResult r;
    r.status = runCommand(line);
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

namespace {
std::atomic<bool> saneBackendLoaded{false};
}

bool saneTestBackendUsed() { return saneBackendLoaded; }

void keepSaneTestBackendMapped() {
    saneBackendLoaded = true;
    // The static initialiser runs the dlopen search once, even though every call sets the flag.
    // RTLD_NODELETE keeps the library mapped even after a dlclose. The first folder that loads
    // ends the search.
    static const bool kept = [] {
        for (const char *dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/aarch64-linux-gnu/sane", "/usr/lib/sane"}) {
            if (dlopen((std::string(dir) + "/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE))
                return true;
        }
        return false;
    }();
    (void)kept;
}

}  // namespace testsupport
