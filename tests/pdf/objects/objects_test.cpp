/*
 * Tests the PDF object model that TPDFStructure builds and owns. Each test makes objects through
 * the structure's New* factories or ParseObject. It then checks their written text, dictionary and
 * array edits, and reference resolution through the OnResolve handler. It also checks how Release
 * and ReleaseObject free an object only once nothing holds it, with Owns and ObjectCount showing
 * what is still alive. The tests share no state; each builds its own structure, and one builds two
 * to copy across owners.
 */
#include "pdf/objects/structure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace pdf;

TEST(Objects, TextOfEachKind) {
    TPDFStructure s;
    struct Case {
        TPDFObject *obj;
        std::string text;
    };
    // Numbers keep at most four decimals, cut rather than rounded (1.23456 gives 1.2345), and tiny
    // or huge values are written as 0. Names escape space, '#', delimiters and high bytes as #XX.
    // String kind 0 writes a literal with backslash escapes, kind 1 writes hex, and kind 7 writes
    // nothing.
    const Case cases[] = {
        {s.NewNull(), "null"},
        {s.NewBoolean(true), "true"},
        {s.NewBoolean(false), "false"},
        {s.NewNumeric(612), "612"},
        {s.NewNumeric(0.5), "0.5"},
        {s.NewNumeric(-12.25), "-12.25"},
        {s.NewNumeric(1.23456), "1.2345"},
        {s.NewNumeric(0), "0"},
        {s.NewNumeric(-0.00004), "0"},
        {s.NewNumeric(1e20), "0"},
        {s.NewName("A B#"), "/A#20B#23"},
        {s.NewName("\xC8()<>[]{}/%"), "/#C8#28#29#3C#3E#5B#5D#7B#7D#2F#25"},
        {s.NewString("a(b)\\", 0), "(a\\(b\\)\\\\)"},
        {s.NewString("a(b)\\", 1), "<612862295C>"},
        {s.NewString("\b\t\n\f\r\x0b\xff", 0), std::string("(\\b\\t\\n\\f\\r\x0b\xff)")},
        {s.NewString("x", 7), ""},
        {s.NewIndRef(12, 0), "12 0 R"},
        {s.NewArray(), "[ ]"},
        {s.NewNumberArray({1, 2}), "[ 1 2 ]"},
        {s.NewDictionary(), "<<\n>>\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.obj->GetAsText(), c.text);
}

TEST(Objects, DecimalPlacesZeroKeepsWholeNumbers) {
    TPDFStructure s;
    s.SetDecimalPlaces(0);
    EXPECT_EQ(s.NewNumeric(600)->GetAsText(), "600");
    // With no decimal places 2.75 is cut to 2, not rounded to 3, while 600 keeps its zeros.
    EXPECT_EQ(s.NewNumeric(2.75)->GetAsText(), "2");
}

TEST(Objects, ContainerTextLayout) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    d->SetValue("Type", s.NewName("Page"));
    d->SetValue("Kids", s.NewArrayOf({s.NewIndRef(3, 0), s.NewIndRef(4, 0)}));
    TPDFDictionary *inner = s.NewDictionary();
    inner->SetValue("A", s.NewNumeric(1));
    d->SetValue("Res", inner);
    // Each entry sits on its own line and every closing >> ends with a newline, so the inner
    // dictionary's >> takes a line of its own before the outer one.
    EXPECT_EQ(d->GetAsText(), "<<\n/Type /Page\n/Kids [ 3 0 R 4 0 R ]\n/Res <<\n/A 1\n>>\n>>\n");

    TPDFStream *st = s.NewStream("abc");
    // The stream's Length 3 comes from the data's size; no newline follows endstream.
    EXPECT_EQ(st->GetAsText(), "<<\n/Length 3\n>>\nstream\nabc\nendstream");

    // Long arrays break their line after more than 80 characters.
    TPDFArray *a = s.NewArray();
    for (int i = 0; i < 30; ++i)
        a->Add(s.NewNumeric(1000 + i));
    const std::string text = a->GetAsText();
    // "[ " is 2 characters and each "10xx " is 5, so after 16 values the line is 82 long, past 80,
    // and the break falls at index 82 (after 15 values it is only 77).
    EXPECT_EQ(text.find('\n'), 82u);
    EXPECT_EQ(text.substr(0, 7), "[ 1000 ");
}

TEST(Objects, DictionaryEntries) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    d->SetValue("Type", s.NewName("A"));
    d->SetValue("Size", s.NewNumeric(2.5));
    TPDFNumeric *second = s.NewNumeric(3.5);
    d->SetValue("Type", second);  // same key twice: one entry at the first place
    EXPECT_EQ(d->GetCount(), 2);
    EXPECT_EQ(d->GetEntry(0).value, second);
    // Key lookup is case-sensitive.
    EXPECT_EQ(d->GetValue("type"), nullptr);
    EXPECT_EQ(d->GetInteger("Size", -1), 2);
    // GetInteger rounds the 3.5 under Type to 4.
    EXPECT_EQ(d->GetInteger("Type", -1), 4);
    d->SetValue("S", s.NewString("x", 0));
    // A value that is not a number gives the default.
    EXPECT_EQ(d->GetInteger("S", -1), -1);
    d->SetValue("Self", d);
    // A dictionary set as its own value is not stored.
    EXPECT_EQ(d->IndexOfKey("Self"), -1);
    // An index past the end gives an entry with a null key.
    EXPECT_EQ(d->GetEntry(9).key, nullptr);
    // Type holds a number here, so there is no type name.
    EXPECT_EQ(d->GetTypeName(), "");
    d->SetValue("Type", s.NewName("Page"));
    EXPECT_EQ(d->GetTypeName(), "Page");
    d->RemoveKey("Size");
    // Size, Type and S were held before the removal, so the count drops from 3 to 2.
    EXPECT_EQ(d->GetCount(), 2);
}

TEST(Objects, ResolveGoesThroughTheHandler) {
    TPDFStructure s;
    TPDFIndRef *ref = s.NewIndRef(5, 0);
    // With no OnResolve handler set, a reference resolves to null.
    EXPECT_EQ(ref->Resolve(), nullptr);
    TPDFNumeric *target = s.NewNumeric(42);
    s.OnResolve = [&](const TPDFIndRef &, std::int32_t num, std::int32_t, TPDFObject *&result) {
        result = num == 5 ? target : nullptr;
    };
    TPDFDictionary *d = s.NewDictionary();
    d->SetValue("N", ref);
    // Passing true resolves the reference through the handler, and false returns the reference
    // itself. GetInteger resolves as well, giving 42.
    EXPECT_EQ(d->GetValue("N", true), target);
    EXPECT_EQ(d->GetValue("N", false), ref);
    EXPECT_EQ(d->GetInteger("N", 0), 42);
}

TEST(Objects, ArrayReservedSlotsAndEdits) {
    TPDFStructure s;
    TPDFArray *a = s.NewArray();
    a->Reserve(2);
    a->Add(s.NewNumeric(1));
    EXPECT_EQ(a->GetCount(), 1);
    // Reserve(2) followed by one Add leaves one slot reserved but empty; it is not written and
    // GetItem(1) gives null.
    EXPECT_EQ(a->GetReserved(), 1);
    EXPECT_EQ(a->GetAsText(), "[ 1 ]");
    EXPECT_EQ(a->GetItem(1), nullptr);
    EXPECT_EQ(a->GetItem(-1), nullptr);
    a->Add(s.NewIndRef(7, 0));
    // The match is by written text, so a new "7 0 R" object is found at index 1 and "7 1 R" is not
    // found.
    EXPECT_EQ(a->IndexOfText(s.NewIndRef(7, 0)), 1);
    EXPECT_EQ(a->IndexOfText(s.NewIndRef(7, 1)), -1);
    a->SetItem(0, s.NewName("X"));
    a->Delete(1);
    EXPECT_EQ(a->GetAsText(), "[ /X ]");
}

TEST(Objects, ReleaseFreesOnlyTheOutermostContainer) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    TPDFArray *inner = s.NewArray();
    inner->Add(s.NewNumeric(1));
    d->SetValue("Kids", inner);
    const std::size_t before = s.ObjectCount();  // dict, array, number, key
    d->Release();
    // Only the dictionary goes; the array, its number and the key stay owned.
    EXPECT_EQ(s.ObjectCount(), before - 1);
    EXPECT_FALSE(s.Owns(d));
    EXPECT_TRUE(s.Owns(inner));
    // Now nothing holds the array: it can go, its number stays.
    inner->Release();
    EXPECT_FALSE(s.Owns(inner));
    // Clear frees everything, including objects still held.
    s.Clear();
    EXPECT_EQ(s.ObjectCount(), 0u);
}

TEST(Objects, HeldObjectsAndCommonNamesAreNotFreed) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    TPDFNumeric *n = s.NewNumeric(3);
    d->SetValue("Length", n);
    // The number is held by the dictionary, so ReleaseObject keeps it.
    s.ReleaseObject(n);
    EXPECT_TRUE(s.Owns(n));
    TPDFName *key = d->GetEntry(0).key;
    EXPECT_TRUE(key->IsCommon());
    d->DeleteKey("Length");
    EXPECT_TRUE(s.Owns(key));
    s.ReleaseObject(key);
    // A common key survives both DeleteKey and ReleaseObject.
    EXPECT_TRUE(s.Owns(key));
    // Every key set through SetValue is shared, common-list name or not.
    d->SetValue("Custom", s.NewNull());
    EXPECT_TRUE(d->GetEntry(0).key->IsCommon());
    // CommonName returns the same shared object that SetValue made for "Length".
    EXPECT_EQ(s.CommonName("Length"), key);
}

TEST(Objects, CommonNameReusesParsedNames) {
    TPDFStructure s;
    auto *parsed = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Type /Page >>"));
    ASSERT_NE(parsed, nullptr);
    TPDFName *typeKey = parsed->GetEntry(0).key;
    // Keys made by the parser are not common until CommonName adopts them.
    EXPECT_FALSE(typeKey->IsCommon());
    EXPECT_EQ(s.CommonName("Type"), typeKey);
    EXPECT_TRUE(typeKey->IsCommon());
    // FindName returns a name object already in the structure, and null when there is none.
    EXPECT_EQ(s.FindName("Page"), parsed->GetEntry(0).value);
    EXPECT_EQ(s.FindName("None"), nullptr);
}

TEST(Objects, StreamDataAndDictionary) {
    TPDFStructure s;
    TPDFStream *st = s.NewStream("hello");
    EXPECT_EQ(st->Dictionary().GetInteger("Length", 0), 5);
    // Passing true compresses the data, sets Filter to FlateDecode and sets Length to the
    // compressed size. GetDecodedData still gives back the 1000 bytes.
    st->SetData(std::string(1000, 'a'), true);
    EXPECT_EQ(pdf_cast<TPDFName>(st->Dictionary().GetValue("Filter"))->GetValue(), "FlateDecode");
    EXPECT_EQ(st->Dictionary().GetInteger("Length", 0), static_cast<int>(st->GetRawData().size()));
    EXPECT_EQ(st->GetDecodedData(), std::string(1000, 'a'));
    st->SetData("plain", false);
    // Setting uncompressed data removes the Filter key.
    EXPECT_EQ(st->Dictionary().IndexOfKey("Filter"), -1);
    EXPECT_EQ(st->GetDecodedData(), "plain");

    // A reference under Length is replaced by a number.
    st->Dictionary().SetValue("Length", s.NewIndRef(9, 0));
    st->SetRawData("xy");
    EXPECT_EQ(st->Dictionary().GetValue("Length")->GetAsText(), "2");

    TPDFDictionary *old = &st->Dictionary();
    TPDFDictionary *fresh = s.NewDictionary();
    // SetDictionary frees the old dictionary.
    st->SetDictionary(*fresh);
    EXPECT_FALSE(s.Owns(old));
    EXPECT_EQ(&st->Dictionary(), fresh);
    // A stream held by an array keeps its dictionary alive.
    TPDFArray *holder = s.NewArrayOf({st});
    st->Release();
    // The array still holds the stream, so Release keeps it and its dictionary. Once the array is
    // gone, a second Release frees both.
    EXPECT_TRUE(s.Owns(st));
    EXPECT_TRUE(s.Owns(fresh));
    holder->Release();
    st->Release();
    EXPECT_FALSE(s.Owns(st));
    EXPECT_FALSE(s.Owns(fresh));
}

TEST(Objects, ContainsAndOffsets) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    TPDFIndRef *ref = s.NewIndRef(3, 0);
    d->SetValue("Kids", s.NewArrayOf({ref}));
    TPDFStream *st = s.NewStream("");
    st->Dictionary().SetValue("P", s.NewIndRef(1, 0));
    d->SetValue("S", st);
    EXPECT_TRUE(pdf_cast<TPDFArray>(d->GetValue("Kids"))->Contains(ref));
    // Contains checks direct members only, so the reference inside the dictionary's array is not
    // found from the dictionary.
    EXPECT_FALSE(d->Contains(ref));
    EXPECT_FALSE(st->Contains(&st->Dictionary()));
    // The offset reaches references nested in the array and in the stream's dictionary: 3 becomes
    // 13 and 1 becomes 11.
    d->OffsetObjectNumbers(10);
    EXPECT_EQ(ref->ObjNum(), 13);
    EXPECT_EQ(st->Dictionary().GetValue("P")->GetAsText(), "11 0 R");
}

TEST(Objects, AssignCopiesAcrossStructures) {
    TPDFStructure a, b;
    auto *src = pdf_cast<TPDFDictionary>(a.ParseObject("<< /A 1 /B [ (x) ] >>"));
    TPDFDictionary *same = a.NewDictionary();
    same->Assign(*src);
    // Within one structure Assign shares the value objects; into structure b it makes copies that
    // b owns, with the same text.
    EXPECT_EQ(same->GetEntry(1).value, src->GetEntry(1).value);
    TPDFDictionary *other = b.NewDictionary();
    other->Assign(*src);
    EXPECT_EQ(other->GetAsText(), src->GetAsText());
    EXPECT_TRUE(b.Owns(other->GetEntry(1).value));
}

TEST(Objects, SelfHoldingContainersStillWriteText) {
    TPDFStructure s;
    TPDFDictionary *d = s.NewDictionary();
    TPDFArray *a = s.NewArray();
    a->Add(d);
    d->SetValue("Loop", a);
    const std::string text = d->GetAsText();
    // The cycle does not make GetAsText run forever; it shows in the text as a "% bug" comment
    // line.
    EXPECT_NE(text.find("% bug \n"), std::string::npos);
}

TEST(Objects, AsIntegerRoundsHalfToEvenAndSaturates) {
    TPDFStructure s;
    // Halves round to even (2.5 to 2, -3.5 to -4), values out of range saturate to INT64_MAX, and
    // NaN gives 0.
    EXPECT_EQ(s.NewNumeric(2.5)->AsInteger(), 2);
    EXPECT_EQ(s.NewNumeric(-3.5)->AsInteger(), -4);
    EXPECT_EQ(s.NewNumeric(1e300)->AsInteger(), INT64_MAX);
    EXPECT_EQ(s.NewNumeric(std::nan(""))->AsInteger(), 0);
}

}  // namespace
