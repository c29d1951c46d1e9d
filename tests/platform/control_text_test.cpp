#include "platform/control_text.h"

#include <gtest/gtest.h>

namespace {

// What a terminal or a label would act on is written out; letters of any script stay.
TEST(VisibleControls, WritesOutWhatATerminalWouldObey) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Einverstanden", "Einverstanden"},
        {"Grüße aus Köln – 東京", "Grüße aus Köln – 東京"},
        {"\x1b]2;X\x07\x1b[2J", "\\x1b]2;X\\x07\\x1b[2J"},
        {"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f"},
        {"\xc2\x9b" "31m", "\\u009b31m"},  // C1 CSI
        {"abc\xe2\x80\xae" "fdp.exe", "abc\\u202efdp.exe"},  // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9\xd8\x9c\xe2\x80\x8f", "\\u2066x\\u2069\\u061c\\u200f"},
        {"\xff\xc3", "\\xff\\xc3"},  // no UTF-8
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::VisibleControls(c.in), c.out);
}

}  // namespace
