// The CMaps of composite fonts: codes of mixed lengths split by the codespace ranges, their CIDs
// through cidrange, cidchar and notdef mappings and the CMaps they use; the predefined CMaps and
// CID tables read from a resource folder, with bounds on names, sizes and chains.

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/cid_resources.h"
#include "pdf/fonts/encoding_cmap.h"
#include "support/test_support.h"

namespace pdf {
namespace {

std::string cmapText(const std::string &body, const std::string &head = "") {
    return "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + head +
           "\n" + body + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// One-byte codes 00 to 80 and A0 to DF, two-byte codes 8140 to 9FFC (as a Shift-JIS CMap).
const std::string kMixed = cmapText(
    "3 begincodespacerange <00> <80> <A0> <DF> <8140> <9FFC> endcodespacerange\n"
    "1 beginnotdefrange <00> <1f> 1 endnotdefrange\n"
    "2 begincidrange <20> <7e> 231 <8140> <817e> 633 endcidrange\n"
    "1 begincidchar <a0> 7000 endcidchar\n",
    "/WMode 0 def");

struct CodeCase {
    std::string bytes;
    std::vector<TPDFCMapCode> codes;
};

TEST(EncodingCMap, CodesOfMixedLengths) {
    const auto cmap = TPDFCMap::Parse(kMixed, "Mixed", "Japan1", nullptr, 0);
    const CodeCase cases[] = {
        {"A", {{0x41, 1, 264}}},
        {"\x81\x40" "B", {{0x8140, 2, 633}, {0x42, 1, 265}}},
        {"\xa0\xa1", {{0xa0, 1, 7000}, {0xa1, 1, 0}}},  // a code no mapping holds gives CID 0
        {std::string("\x05", 1), {{0x05, 1, 1}}},      // notdef range
        // 81 followed by a byte outside 40..FC matches no range: two bytes of the partial match.
        {"\x81\x20" "C", {{0x8120, 2, 0}, {0x43, 1, 266}}},
        // E0 starts no range at all: the shortest range's length, one byte.
        {"\xe0" "A", {{0xe0, 1, 0}, {0x41, 1, 264}}},
        // A two-byte code cut off at the end takes the byte that is left.
        {"A\x81", {{0x41, 1, 264}, {0x81, 1, 0}}},
    };
    for (const auto &c : cases) {
        std::vector<TPDFCMapCode> codes;
        for (std::size_t pos = 0; pos < c.bytes.size();)
            codes.push_back(cmap->Next(c.bytes, pos));
        ASSERT_EQ(codes.size(), c.codes.size()) << c.bytes;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(codes[i].code, c.codes[i].code) << c.bytes << " code " << i;
            EXPECT_EQ(codes[i].length, c.codes[i].length) << c.bytes << " code " << i;
            EXPECT_EQ(codes[i].cid, c.codes[i].cid) << c.bytes << " code " << i;
        }
    }
    EXPECT_FALSE(cmap->Vertical());
    EXPECT_EQ(cmap->Ordering(), "Japan1");
}

TEST(EncodingCMap, UsedCMapsAndIdentity) {
    const auto horizontal = TPDFCMap::Parse(kMixed, "Mixed-H", "Japan1", nullptr, 0);
    // A vertical CMap overrides some codes and takes the ranges and other mappings of the one it
    // uses; overlapping mappings of one CMap: the later wins.
    const auto vertical = TPDFCMap::Parse(
        cmapText("/Mixed-H usecmap 2 begincidrange <8141> <8142> 7887 <8142> <8142> 9000 endcidrange", "/WMode 1 def"),
        "Mixed-V", "", [&](std::string_view name, int) { return name == "Mixed-H" ? horizontal : nullptr; }, 0);
    EXPECT_TRUE(vertical->Vertical());
    EXPECT_EQ(vertical->Ordering(), "Japan1");
    EXPECT_EQ(vertical->CID(0x8141, 2), 7887u);
    EXPECT_EQ(vertical->CID(0x8142, 2), 9000u);
    EXPECT_EQ(vertical->CID(0x8140, 2), 633u);
    EXPECT_EQ(vertical->CID(0x05, 1), 1u);
    std::size_t pos = 0;
    EXPECT_EQ(vertical->Next("\x81\x41", pos).cid, 7887u);
    // A code's length is part of it: 0041 is no code of one byte.
    EXPECT_EQ(vertical->CID(0x41, 2), 0u);

    for (const bool v : {false, true}) {
        const auto identity = TPDFCMap::Identity(v);
        EXPECT_EQ(identity->Vertical(), v);
        pos = 0;
        const TPDFCMapCode c = identity->Next("\x12\x34\x56", pos);
        EXPECT_EQ(c.code, 0x1234u);
        EXPECT_EQ(c.cid, 0x1234u);
        EXPECT_EQ(pos, 2u);
    }
}

class CIDResourcesTest : public ::testing::Test {
protected:
    void write(const std::string &path, const std::string &text) {
        std::filesystem::create_directories((dir.path() / path).parent_path());
        testsupport::writeFile(dir.path() / path, text);
    }
    testsupport::TempDir dir;
};

TEST_F(CIDResourcesTest, ChainsAndBounds) {
    write("cMap/Adobe-Japan1/Base-H", cmapText("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <20> <7e> 1 endcidrange"));
    write("cMap/Adobe-Japan1/Base-V", cmapText("/Base-H usecmap 1 begincidchar <41> 500 endcidchar", "/WMode 1 def"));
    write("cMap/Adobe-GB1/Loop-H", cmapText("/Loop-H usecmap 1 begincidchar <41> 7 endcidchar"));
    write("cMap/Adobe-Korea1/NotACMap", "just text");
    write("secret", cmapText("1 begincidchar <41> 1 endcidchar"));
    TCIDResources resources(dir.path());

    const auto v = resources.PredefinedCMap("Base-V");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Vertical());
    EXPECT_EQ(v->Ordering(), "Japan1");
    EXPECT_EQ(v->CID(0x41, 1), 500u);
    EXPECT_EQ(v->CID(0x42, 1), 35u);
    // Read once: the same CMap again.
    EXPECT_EQ(resources.PredefinedCMap("Base-V"), v);
    // A CMap that uses itself stops at the chain's bound.
    const auto loop = resources.PredefinedCMap("Loop-H");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->CID(0x41, 1), 7u);
    EXPECT_EQ(loop->Ordering(), "GB1");
    // Names that are no plain file names, missing files and files that are no CMaps.
    for (const char *name : {"../secret", "Adobe-Japan1/Base-H", "", ".hidden", "Missing-H", "NotACMap"})
        EXPECT_EQ(resources.PredefinedCMap(name), nullptr) << name;
    // Identity needs no file.
    EXPECT_NE(resources.PredefinedCMap("Identity-V"), nullptr);
    // A CMap beyond the size bound is not read.
    write("cMap/Adobe-CNS1/Huge-H", cmapText(std::string(TPDFCMap::kMaxTextBytes, ' ')));
    EXPECT_EQ(resources.PredefinedCMap("Huge-H"), nullptr);
}

TEST_F(CIDResourcesTest, UnicodeTables) {
    write("cidToUnicode/Adobe-Japan1", "0000\n00a0\r\n0021\nzz\n20000\n110000\n");
    TCIDResources resources(dir.path());
    const auto table = resources.CIDUnicode("Japan1");
    ASSERT_NE(table, nullptr);
    // A no-break space is the blank between words.
    EXPECT_EQ(*table, (TCIDUnicode{0, 0x20, 0x21, 0, 0x20000, 0}));
    EXPECT_EQ(resources.CIDUnicode("GB1"), nullptr);
    EXPECT_EQ(resources.CIDUnicode("../Japan1"), nullptr);
}

// The CMaps and tables poppler-data installs, read as the engine reads them at run time.
TEST(CIDResources, Installed) {
    TCIDResources &resources = TCIDResources::Process();
    if (!std::filesystem::exists(std::string(TCIDResources::kDefaultFolder) + "/cMap/Adobe-Japan1/90ms-RKSJ-V"))
        GTEST_SKIP() << "poppler-data is not installed";
    const auto rksj = resources.PredefinedCMap("90ms-RKSJ-V");
    ASSERT_NE(rksj, nullptr);
    EXPECT_TRUE(rksj->Vertical());
    EXPECT_EQ(rksj->Ordering(), "Japan1");
    const std::string text = "\x82\xa0" "A\x81\x41";
    std::vector<std::uint32_t> cids;
    for (std::size_t pos = 0; pos < text.size();)
        cids.push_back(rksj->Next(text, pos).cid);
    EXPECT_EQ(cids, (std::vector<std::uint32_t>{843, 264, 7887}));
    const auto ucs2 = resources.PredefinedCMap("UniJIS-UCS2-H");
    ASSERT_NE(ucs2, nullptr);
    EXPECT_TRUE(ucs2->UnicodeCodes());
    EXPECT_EQ(ucs2->CID(0x65E5, 2), 3284u);
    EXPECT_EQ(ucs2->CID(0x0041, 2), 34u);
    for (const char *name : {"GBK-EUC-V", "UniGB-UCS2-H", "B5pc-H", "UniCNS-UCS2-V", "KSCms-UHC-H", "UniKS-UCS2-V"})
        EXPECT_NE(resources.PredefinedCMap(name), nullptr) << name;
    const auto japan1 = resources.CIDUnicode("Japan1");
    ASSERT_NE(japan1, nullptr);
    ASSERT_GT(japan1->size(), 843u);
    EXPECT_EQ((*japan1)[843], U'\u3042');
    EXPECT_EQ((*japan1)[264], U'A');
}

}  // namespace
}  // namespace pdf
