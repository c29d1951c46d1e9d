/*
 * Tests the object parser through TPDFStructure::ParseObject and the free token decoders. A
 * parameterized table feeds each input to a fresh structure and compares the parsed object's
 * written text, or expects no object. Further tests cover the end offset, the nesting limit,
 * duplicate keys, round trips of written text, and decoding of literal and hex string tokens.
 */
#include "pdf/objects/parser.h"
#include "pdf/objects/structure.h"

#include <gtest/gtest.h>

namespace {

using namespace pdf;

struct ParseCase {
    std::string input;
    // A null text marks an input that must give no object.
    const char *text;  // GetAsText of the result; nullptr for no object
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesTheExpectedObject) {
    TPDFStructure s;
    const ParseCase &c = GetParam();
    TPDFObject *obj = s.ParseObject(c.input);
    if (!c.text) {
        EXPECT_EQ(obj, nullptr) << c.input;
        return;
    }
    ASSERT_NE(obj, nullptr) << c.input;
    EXPECT_EQ(obj->GetAsText(), c.text) << c.input;
}

// A reference needs integer parts, so "12 0 obj" gives 12 and "1.5 0 R" gives 1.5. Comments
// between the parts are skipped. Literal strings turn CR and CRLF into LF, and a backslash before
// a line end joins the lines; an unclosed literal gives nothing. Hex strings pad an odd digit with
// 0 and may lack their '>'. A name's incomplete #4 stays as text and is written as #234. A keyword
// must end at a delimiter, so "truex" fails and "true]" parses. Open containers close at the end
// of input, non-name keys are dropped, and a repeated key keeps its last value.
INSTANTIATE_TEST_SUITE_P(
    Parser, ParseTable,
    testing::Values(
        ParseCase{"", nullptr}, ParseCase{"   ", nullptr}, ParseCase{"12 0 R", "12 0 R"},
        ParseCase{"12 0 obj", "12"}, ParseCase{"1.5 0 R", "1.5"}, ParseCase{".5", "0.5"},
        ParseCase{"-.5", "-0.5"}, ParseCase{"5.", "5"}, ParseCase{"+17", "17"}, ParseCase{"+.5", "0.5"},
        ParseCase{"+", nullptr}, ParseCase{"123456789", "123456789"}, ParseCase{"-0", "0"},
        ParseCase{"3 0R", "3 0 R"}, ParseCase{"3 %c\n 0 R", "3 0 R"},
        ParseCase{"(a\\053b)", "(a+b)"}, ParseCase{"(a\\\\b)", "(a\\\\b)"}, ParseCase{"(x\\q)", "(x\\\\q)"},
        ParseCase{"(a\r\nb)", "(a\\nb)"}, ParseCase{"(a\rb)", "(a\\nb)"}, ParseCase{"(a\\\r\nb)", "(ab)"},
        ParseCase{"(a(b)c)", "(a\\(b\\)c)"}, ParseCase{"(a\\)b)", "(a\\)b)"}, ParseCase{"(open", nullptr},
        ParseCase{"(\\101a)", "(Aa)"},
        ParseCase{"<48 65 6C 6c 6F>", "<48656C6C6F>"}, ParseCase{"<ABC>", "<ABC0>"},
        ParseCase{"<4142", "<4140>"}, ParseCase{"/A#42C", "/ABC"}, ParseCase{"/A#4", "/A#234"},
        ParseCase{"/Type/Page", "/Type"}, ParseCase{"/", "/"}, ParseCase{"true", "true"},
        ParseCase{"truex", nullptr}, ParseCase{"true]", "true"}, ParseCase{"false", "false"},
        ParseCase{"null", "null"}, ParseCase{"obj", nullptr}, ParseCase{"}", nullptr},
        ParseCase{"<<>>", "<<\n>>\n"}, ParseCase{"[]", "[ ]"}, ParseCase{"[1 2", "[ 1 2 ]"},
        ParseCase{"<< 1 2 >>", "<<\n>>\n"}, ParseCase{"<< /A 1 /A 2 >>", "<<\n/A 2\n>>\n"},
        ParseCase{"<< /A 1 %c\n  /B 2 >>", "<<\n/A 1\n/B 2\n>>\n"},
        ParseCase{"<< /A 1 %c\n/B 2 >>", "<<\n/A 1\n/B 2\n>>\n"},
        ParseCase{"<< /A [1 +2 3] /B 4 >>", "<<\n/A [ 1 2 3 ]\n/B 4\n>>\n"},
        ParseCase{"<< /A", "<<\n>>\n"}, ParseCase{"% only a comment", nullptr},
        ParseCase{"[1 0 R 2 0 R]endobj", "[ 1 0 R 2 0 R ]"}));

TEST(Parser, PageDictionaryWithReservedKids) {
    TPDFStructure s;
    auto *d = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Type /Page /Kids [3 0 R 4 0 R] /Count 2 >>"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCount(), 3);
    auto *kids = pdf_cast<TPDFArray>(d->GetValue("Kids"));
    ASSERT_NE(kids, nullptr);
    EXPECT_EQ(kids->GetCount(), 2);
    // A parsed array leaves no reserved slots.
    EXPECT_EQ(kids->GetReserved(), 0);
    EXPECT_EQ(pdf_cast<TPDFIndRef>(kids->GetItem(1))->ObjNum(), 4);
}

TEST(Parser, TellsWhereTheValueEnded) {
    TPDFStructure s;
    std::size_t end = 0;
    ASSERT_NE(s.ParseObject("12 0 obj", end), nullptr);
    // The end offset lands just past the value: "12" ends at 2, and "<< /Length 5 >>" ends at 15
    // before the stream keyword.
    EXPECT_EQ(end, 2u);
    ASSERT_NE(s.ParseObject("<< /Length 5 >>\nstream\n", end), nullptr);
    EXPECT_EQ(end, 15u);
}

TEST(Parser, DeepNestingEndsInsteadOfOverflowing) {
    TPDFStructure s;
    const std::string deep(5000, '[');
    // Nesting stops at kMaxParseDepth arrays instead of recursing 5000 deep; deep unclosed
    // dictionaries also give an object.
    TPDFObject *obj = s.ParseObject(deep);
    ASSERT_NE(obj, nullptr);
    int depth = 0;
    for (auto *a = pdf_cast<TPDFArray>(obj); a; a = pdf_cast<TPDFArray>(a->GetItem(0)))
        ++depth;
    EXPECT_EQ(depth, kMaxParseDepth);
    std::string dicts;
    for (int i = 0; i < 5000; ++i)
        dicts += "<</A ";
    EXPECT_NE(s.ParseObject(dicts), nullptr);
}

TEST(Parser, LargeDictionaryKeepsLastOfDuplicateKeys) {
    TPDFStructure s;
    std::string text = "<<";
    for (int i = 0; i < 200; ++i)
        text += " /K" + std::to_string(i % 50) + " " + std::to_string(i);
    text += " >>";
    auto *d = pdf_cast<TPDFDictionary>(s.ParseObject(text));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetCount(), 50);
    // K7 is set at i = 7, 57, 107 and 157; the last value wins, but the key keeps its first
    // position, index 7.
    EXPECT_EQ(d->GetInteger("K7", -1), 157);
    EXPECT_EQ(d->GetEntry(7).key->GetValue(), "K7");
}

TEST(Parser, WrittenObjectsParseBackToTheSameText) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    d->SetValue("Name", s.NewName("A B#\xC8/x"));
    d->SetValue("Lit", s.NewString(std::string("a(b)\\\r\n\t\b\f\x01\xff", 13), 0));
    d->SetValue("Hex", s.NewString(std::string("\0\x10\xfe", 3), 1));
    d->SetValue("Num", s.NewNumeric(-0.125));
    d->SetValue("Big", s.NewNumeric(123456789.5));
    d->SetValue("Ref", s.NewIndRef(123, 4));
    d->SetValue("Arr", s.NewArrayOf({s.NewBoolean(true), s.NewNull(), s.NewNumberArray({1, -2, 3})}));
    TPDFArray *longArray = s.NewArray();
    for (int i = 0; i < 100; ++i)
        longArray->Add(s.NewIndRef(i, 0));
    d->SetValue("Long", longArray);
    // The long array breaks lines in the written text, so the round trip also checks that line
    // breaks parse back.
    const std::string text = d->GetAsText();
    TPDFStructure t;
    TPDFObject *back = t.ParseObject(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetAsText(), text);
    auto *name = pdf_cast<TPDFName>(pdf_cast<TPDFDictionary>(back)->GetValue("Name"));
    EXPECT_EQ(name->GetValue(), "A B#\xC8/x");
}

TEST(Parser, DecodeLiteralStringToken) {
    const std::pair<std::string, std::string> cases[] = {
        {"(a\\053b)", "a+b"},   {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"}, {"(\\(\\)\\\\)", "()\\"},
        {"(a\\\nb)", "ab"},    {"(a\\\r\nb)", "ab"},                {"(a\\qb)", "aqb"},
        {"(a\r\nb)", "a\nb"},   {"(a\rb)", "a\nb"},                  {"(\\1234)", "S4"},
        {"(x\\)", "x"},         {"()", ""},                          {"(", ""}};
    for (const auto &[token, bytes] : cases)
        EXPECT_EQ(DecodeLiteralString(token), bytes) << token;
}

TEST(Parser, CleanHexStringToken) {
    const std::pair<std::string, std::string> cases[] = {
        {"<48 65 6c\n6C 6F>", "Hello"}, {"<ABC>", std::string("\xAB\xC0", 2)}, {"<GZ41>", std::string("\0A", 2)},
        {"4142", ""},                   {"<>", ""},                             {"<", ""}};
    for (const auto &[token, bytes] : cases)
        EXPECT_EQ(CleanHexString(token), bytes) << token;
}

}  // namespace
