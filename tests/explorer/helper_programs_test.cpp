// The programs Orvik starts: found beside it or on PATH, and named to the user when missing.
#include "explorer/base/helper_programs.h"
#include "explorer/service/document_service_restart.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using explorer::THelperProgram;

TEST(HelperPrograms, FoundOnPathOrNamedAsMissing) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "orvik-ocr", "#!/bin/sh\n");
    std::filesystem::permissions(dir / "orvik-ocr", std::filesystem::perms::owner_all);
    testsupport::writeFile(dir / "orvik-search", "not a program");
    const testsupport::ScopedEnv path("PATH", dir.path().c_str());

    EXPECT_EQ(explorer::FindHelperProgram(THelperProgram::TextRecognition), platform::toQString(dir / "orvik-ocr"));
    EXPECT_EQ(explorer::FindHelperProgram(THelperProgram::Indexer), QString()) << "a file that cannot run is none";
    EXPECT_EQ(explorer::MissingProgramMessage(THelperProgram::Indexer),
              QStringLiteral("Das Programm orvik-search fehlt; bitte ./run.sh erneut ausführen."));
    // Another program chosen (by a test or the environment) is looked up and named instead.
    EXPECT_EQ(explorer::FindHelperProgram(THelperProgram::Indexer, platform::toQString(dir / "orvik-ocr")),
              platform::toQString(dir / "orvik-ocr"));
    EXPECT_EQ(explorer::FindHelperProgram(THelperProgram::Indexer, QStringLiteral("/nirgends/indexer")), QString());
    EXPECT_EQ(explorer::MissingProgramMessage(THelperProgram::Indexer, QStringLiteral("/nirgends/indexer")),
              QStringLiteral("Das Programm /nirgends/indexer fehlt; bitte ./run.sh erneut ausführen."));
}

// The preview shows this reason when it finds no render server and cannot start one.
TEST(HelperPrograms, AMissingRenderServerIsNamedWhereThePreviewShowsWhy) {
    const testsupport::ScopedEnv server("ORVIK_RENDER_SERVER", "/nirgends/pelmora");
    EXPECT_EQ(explorer::StartRenderServerReason(),
              "PDF Render lässt sich nicht starten: Das Programm /nirgends/pelmora fehlt; bitte ./run.sh erneut ausführen.");
    EXPECT_FALSE(explorer::StartRenderServer());
}

}  // namespace
