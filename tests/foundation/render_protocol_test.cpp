/*
 * Checks the render protocol. A RenderRequest writes itself into a TStreamStorage of named values
 * and reads itself back from one, and a poll carries only the temp file name. Poll replies carry
 * either a finished file name or an error with an optional failure kind. The second test wraps the
 * values and an ID in a single frame and reads them back.
 */
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"

#include <gtest/gtest.h>

namespace {

using namespace foundation;

TEST(RenderProtocol, RequestsTravelInTheirOrderAndReadBack) {
    RenderRequest start;
    start.StartRender = true;
    start.PDFFileName = "/home/u/Rechnung ä.pdf";
    start.CurrentPage = 2;
    start.TempFileName = "/tmp/FilePreview/1.jpg";
    start.DPI = 72;
    const TStreamStorage values = start.Write();
    EXPECT_EQ(values.Count(), 5) << "an empty FindText or Password writes no entry";
    const RenderRequest back = RenderRequest::Read(values);
    EXPECT_TRUE(back.StartRender);
    EXPECT_EQ(back.PDFFileName, start.PDFFileName);
    EXPECT_EQ(back.CurrentPage, 2);
    EXPECT_EQ(back.TempFileName, start.TempFileName);
    EXPECT_EQ(back.DPI, 72);
    EXPECT_EQ(back.Password, "");

    // The password comes last, and only with a start request.
    start.Password = "geh\xC3\xA9im";
    const TStreamStorage withPassword = start.Write();
    EXPECT_EQ(withPassword.Count(), 6);
    EXPECT_EQ(RenderRequest::Read(withPassword).Password, start.Password);

    RenderRequest poll;
    poll.TempFileName = "/tmp/FilePreview/1.jpg";
    const TStreamStorage pollValues = poll.Write();
    // The password is set only after pollValues was taken; Write is then called again to show that
    // a poll leaves it out even when it is set.
    poll.Password = "not sent";
    EXPECT_EQ(pollValues.Count(), 1);
    EXPECT_EQ(poll.Write().Count(), 1) << "a poll never carries the password";
    const RenderRequest pollBack = RenderRequest::Read(pollValues);
    EXPECT_FALSE(pollBack.StartRender) << "no StartRender is a poll";
    EXPECT_EQ(pollBack.TempFileName, poll.TempFileName);
    // The poll wrote only the temp file name, so DPI reads back as zero.
    EXPECT_EQ(pollBack.DPI, 0);

    EXPECT_EQ(RenderPollReply("").Count(), 0) << "not finished: no values";
    EXPECT_EQ(RenderPollReply("/a.jpg").ReadString(render_value::TempFileName), "/a.jpg");
    // A failure's kind travels beside its reason; a kind this side does not know reads as Other.
    const TStreamStorage failed = RenderPollErrorReply("Kennwort fehlt", RenderFailure::PasswordNeeded);
    EXPECT_EQ(failed.ReadString(render_value::Error), "Kennwort fehlt");
    EXPECT_EQ(RenderFailureOf(failed), RenderFailure::PasswordNeeded);
    EXPECT_EQ(RenderPollErrorReply("x").Count(), 1) << "Other writes no kind";
    TStreamStorage unknown;
    unknown.WriteInteger(render_value::ErrorKind, 99);
    EXPECT_EQ(RenderFailureOf(unknown), RenderFailure::Other);
    // The socket path is the given runtime folder joined with a fixed file name.
    EXPECT_EQ(RenderServerSocket("/run/user/1/larkspan"), "/run/user/1/larkspan/LARKSPAN-PDF-RENDER-SERVER");
}

TEST(RenderProtocol, AMessageCrossesAsOneFrame) {
    TMessageData message{"id-1", RenderRequest{true, "/a.pdf", 1, "/b.jpg", "", 0, ""}.Write()};
    const TMessageData back = TMessageData::FromFrame(message.ToFrame());
    EXPECT_EQ(back.ID, "id-1");
    EXPECT_EQ(back.Data, message.Data);
    // A frame holding three stray bytes is refused with EStreamStorageError rather than read as an
    // empty message.
    EXPECT_THROW(TMessageData::FromFrame({"", {1, 0, 0}}), EStreamStorageError);
}

}  // namespace
