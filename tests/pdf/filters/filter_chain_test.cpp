#include "pdf/objects/structure.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace pdf;
using testsupport::readFile;

// Every stream made by an independent encoder (zlib, Python's a85encode, libtiff, and the small
// LZW and predictor encoders of make_filter_fixtures.py) decodes to its source bytes through the chain.
TEST(FilterChain, DecodesStreamsOfIndependentEncoders) {
    testsupport::TempDir dir;
    const std::string script = (testsupport::dataDir() / "pdf" / "make_filter_fixtures.py").string();
    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" + script + "' '" + dir.path().string() + "'"), 0);
    std::ifstream manifest(dir / "manifest.txt");
    std::string line;
    int cases = 0;
    while (std::getline(manifest, line)) {
        const auto tab = line.find('\t');
        const std::string name = line.substr(0, tab);
        TPDFStructure s;
        auto *dict = pdf_cast<TPDFDictionary>(s.ParseObject(line.substr(tab + 1)));
        ASSERT_NE(dict, nullptr) << name;
        TPDFStream *stream = s.NewStream(readFile(dir / (name + ".in")));
        for (int i = 0; i < dict->GetCount(); ++i)
            stream->Dictionary().SetEntry(dict->GetEntry(i).key, dict->GetEntry(i).value);
        const std::string expected = readFile(dir / (name + ".out"));
        const std::string decoded = stream->GetDecodedData();
        EXPECT_EQ(decoded.size(), expected.size()) << name;
        EXPECT_TRUE(decoded == expected) << name;
        ++cases;
    }
    EXPECT_GT(cases, 60);
}

}  // namespace
