#include "explorer/import_files.h"

#include "foundation/folders.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ImportFilesTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", dir.path().c_str()};
    std::string folder = (dir / "docs").string() + "/";
    std::string source = (dir / "source").string() + "/";

    void SetUp() override
    {
        fs::create_directories(folder);
        fs::create_directories(source);
    }
    std::string tempDir() { return foundation::GetTempDirFolder(); }
};

TEST_F(ImportFilesTest, FreeNamesNeverReplaceAnything)
{
    testsupport::writeFile(folder + "a.pdf", "old");
    testsupport::writeFile(folder + "a[1].pdf", "older");
    testsupport::writeFile(folder + "readme", "x");
    testsupport::writeFile(source + "a.pdf", "new");
    testsupport::writeFile(source + "readme", "new readme");
    fs::create_directories(folder + "b.txt");  // a folder of that name is taken too
    testsupport::writeFile(source + "b.txt", "b");

    EXPECT_EQ(explorer::ImportFiles({source + "a.pdf"}, folder, {}), "a[2].pdf");
    EXPECT_EQ(testsupport::readFile(folder + "a[2].pdf"), "new");
    EXPECT_EQ(testsupport::readFile(folder + "a.pdf"), "old");
    EXPECT_EQ(testsupport::readFile(folder + "a[1].pdf"), "older");

    EXPECT_EQ(explorer::ImportFiles({source + "readme", source + "b.txt", source + "missing.pdf"}, folder, {}),
              "b[1].txt");
    EXPECT_EQ(testsupport::readFile(folder + "readme[1]"), "new readme");
    EXPECT_FALSE(fs::exists(folder + "missing.pdf")) << "a failed copy leaves no reserved name behind";
    EXPECT_EQ(explorer::ImportFiles({}, folder, {}), "");
}

TEST_F(ImportFilesTest, AddressesAreFetchedCopiedAndTheirDownloadsDeleted)
{
    int runs = 0;
    std::vector<std::string> seenUrls;
    auto runner = [&] {
        ++runs;
        std::string handOff = tempDir() + explorer::kHttpHandOffFile;
        std::string url = testsupport::readFile(handOff);
        url = url.substr(0, url.find_first_of("\r\n"));
        seenUrls.push_back(url);
        std::string name = explorer::LastUrlSegment(url);
        testsupport::writeFile(tempDir() + name, "downloaded " + name);
        testsupport::writeFile(handOff, tempDir() + name + "\r\n");
    };
    std::string last = explorer::ImportFiles({"https://example.org/x/report.pdf?session=1#p2",
                                              "HTTPS://EXAMPLE.ORG/scan.pdf"},
                                             folder, runner);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(last, "scan.pdf");
    EXPECT_EQ(testsupport::readFile(folder + "report.pdf"), "downloaded report.pdf");
    EXPECT_EQ(testsupport::readFile(folder + "scan.pdf"), "downloaded scan.pdf");
    EXPECT_FALSE(fs::exists(tempDir() + "report.pdf"));
    EXPECT_FALSE(fs::exists(tempDir() + "scan.pdf"));
    EXPECT_FALSE(fs::exists(tempDir() + explorer::kHttpHandOffFile));
}

TEST_F(ImportFilesTest, NothingDownloadedImportsNothingAndForeignFilesStay)
{
    std::string outside = (dir / "elsewhere.pdf").string();
    testsupport::writeFile(outside, "not ours");
    auto nothing = [] {};
    EXPECT_EQ(explorer::ImportFiles({"http://example.org/a.pdf"}, folder, nothing), "");
    EXPECT_TRUE(fs::is_empty(folder));
    // A download program that names a file outside our temporary folder: copied, never deleted.
    auto foreign = [&] { testsupport::writeFile(tempDir() + explorer::kHttpHandOffFile, outside + "\n"); };
    EXPECT_EQ(explorer::ImportFiles({"http://example.org/b.pdf"}, folder, foreign), "elsewhere.pdf");
    EXPECT_TRUE(fs::exists(outside));
}

TEST(LastUrlSegment, TakesTheFileNamePartOnly)
{
    struct Case {
        const char *url, *segment;
    } cases[] = {
        {"http://h/a/b.pdf", "b.pdf"},       {"http://h/a/b.pdf?x=/y#z", "b.pdf"},
        {"http://h/a/", ""},                  {"http://h/..", ""},
        {"http://h/.", ""},                   {"noslash", "noslash"},
        {"http://h/a\\..\\b", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(explorer::LastUrlSegment(c.url), c.segment) << c.url;
}

// The real road: the install folder from the registry file, a download program started there.
TEST_F(ImportFilesTest, DownloadProgramFoundThroughTheRegistry)
{
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    fs::create_directories(dir / "config" / "larkspan");
    fs::create_directories(dir / "host");
    testsupport::writeFile(dir / "config" / "larkspan" / "registry.ini",
                           std::string("[") + explorer::kHostUninstallKey + "]\nInstallLocation=" +
                               (dir / "host").string() + "\n");
    EXPECT_EQ(explorer::GetHostInstallLocation(), (dir / "host").string() + "/");
    std::string stub = (dir / "host" / explorer::kDownloadProgram).string();
    testsupport::writeFile(stub, "#!/bin/sh\n"
                                 "t=\"${TMPDIR}/larkspan-$(id -u)/LKTempDir\"\n"
                                 "[ \"$1\" = Orvikhttp.txt ] || exit 1\n"
                                 "echo fetched > \"$t/got.pdf\"\n"
                                 "printf '%s\\r\\n' \"$t/got.pdf\" > \"$t/$1\"\n");
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    EXPECT_EQ(explorer::ImportFiles({"https://example.org/got.pdf"}, folder), "got.pdf");
    EXPECT_EQ(testsupport::readFile(folder + "got.pdf"), "fetched\n");
    EXPECT_FALSE(fs::exists(tempDir() + "got.pdf"));
}

}  // namespace
