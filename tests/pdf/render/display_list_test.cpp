/*
 * Tests that a display list recorded while the interpreter runs content replays the same output
 * calls, in the same order, onto a fresh RecordingOutput. record builds a fixture with a shading,
 * an image and a form stream, and puts a TPDFListRecorder between the interpreter and the output.
 * It then runs the content and takes the list. The tests compare the replayed log with the log the
 * recorder passed through, and check saved-state ids, stopping by progress and the byte cap.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/render/outputs/display_list.h"
#include "pdf/render/interpreter_fixture.h"
#include "pdf/render/outputs/list_recorder.h"
#include "pdf/render/recording_output.h"

namespace {

using namespace pdf;
using pdftest::InterpreterFixture;
using pdftest::RecordingOutput;

// 64 << 20 is 67108864 bytes, far more than these short contents need, so their list is kept.
constexpr std::int64_t kNoCap = std::int64_t{64} << 20;

// The content read onto an output through a recorder: what the output got, and the list.
struct Recorded {
    RecordingOutput output;
    std::unique_ptr<const TPDFDisplayList> list;
};

void record(const std::string &content, const std::string &resources, std::int64_t maxBytes, Recorded &recorded) {
    InterpreterFixture f;
    f.AddStream(5, "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 "
                   "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>",
                "");
    f.AddStream(6, "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                std::string("\x10\xF0", 2));
    f.AddStream(7, "/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 0 1 rg 0 0 10 10 re f");
    // The recorder passes every call on to recorded.output while building a list limited to
    // maxBytes; the lambda reads the fixture's spent budget.
    TPDFListRecorder recorder(recorded.output, maxBytes, [&f] { return f.context.Budget.Spent(); });
    f.output = &recorder;
    f.Run(content, resources);
    EXPECT_EQ(f.interpreter.ErrorText(), "");
    // Take hands the list over, or null once the cap was passed.
    recorded.list = recorder.Take();
}

TEST(DisplayList, ReplaysTheCallsTheContentMadeInTheirOrder) {
    const std::string resources = "<< /Shading << /Sh 5 0 R >> /XObject << /Im 6 0 R /Fm 7 0 R >> "
                                  "/ExtGState << /A << /ca 0.5 /LW 3 >> >> >>";
    // Together these cover stroke styles, clipping, shadings, ExtGState, image and form XObjects,
    // an inline image and nested q/Q.
    const char *contents[] = {
        "q 2 0 0 2 10 10 cm 1 0 0 RG [3 1] 0 d 4 w 1 J 1 j 0 0 m 10 0 l 10 10 20 20 30 0 c h S Q",
        "q 0 0 50 50 re W n /Sh sh Q 0.5 g 5 5 20 20 re f* /A gs 1 1 m 2 2 l B",
        "q 30 0 0 20 5 5 cm /Im Do Q /Im Do q /Fm Do Q BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI",
        "q q 1 0 0 1 5 5 cm Q 0 1 0 rg Q 10 10 m 20 20 l",
    };
    for (const char *content : contents) {
        SCOPED_TRACE(content);
        Recorded recorded;
        record(content, resources, kNoCap, recorded);
        ASSERT_NE(recorded.list, nullptr);
        ASSERT_FALSE(recorded.output.log.empty());
        RecordingOutput replayed;
        // An empty progress function lets every entry replay, so Replay returns true.
        EXPECT_TRUE(recorded.list->Replay(replayed, {}));
        EXPECT_EQ(replayed.log, recorded.output.log);
    }
}

TEST(DisplayList, GivesTheOutputItsOwnSavedStateIds) {
    Recorded recorded;
    record("q q Q Q", "", kNoCap, recorded);
    ASSERT_NE(recorded.list, nullptr);
    // Ids come from the output in order, and restores run innermost first.
    EXPECT_EQ(recorded.output.log, "save; save; restore 2; restore 1");
    // A second replay on the same output gets new ids from it and restores those.
    RecordingOutput replayed;
    recorded.list->Replay(replayed, {});
    replayed.log.clear();
    recorded.list->Replay(replayed, {});
    // The first replay took ids 1 and 2 from this output, so the second gets 3 and 4.
    EXPECT_EQ(replayed.log, "save; save; restore 4; restore 3");
}

TEST(DisplayList, StopsWhereProgressSaysAndDropsAListPastItsCap) {
    Recorded recorded;
    record("0 0 m 1 1 l S 0 0 m 2 2 l S 0 0 m 3 3 l S", "", kNoCap, recorded);
    ASSERT_NE(recorded.list, nullptr);
    ASSERT_EQ(recorded.list->Size(), 3u);
    // Progress is asked before each call: false after the first stops the rest.
    RecordingOutput stopped;
    int calls = 0;
    // The first entry replays while calls is 1; at calls 2 progress returns false and Replay gives
    // up.
    EXPECT_FALSE(recorded.list->Replay(stopped, [&calls](std::int64_t) { return ++calls <= 1; }));
    EXPECT_EQ(stopped.log, "begin; m 0,0/0,792; l 1,1/1,791; paint 001");
    // Past the cap the output still gets every call; only the list is gone.
    Recorded capped;
    // A 64-byte cap is too small for three stroked paths.
    record("0 0 m 1 1 l S 0 0 m 2 2 l S 0 0 m 3 3 l S", "", 64, capped);
    EXPECT_EQ(capped.list, nullptr);
    EXPECT_EQ(capped.output.log, recorded.output.log);
}

}  // namespace
