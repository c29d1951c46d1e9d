#include "pdf/document/form.h"

#include "object_table.h"

#include <gtest/gtest.h>

using namespace pdf;

TEST(FormFields, TypesFromInheritedEntries) {
    struct Case {
        std::string field;   // object 2
        std::string parent;  // object 3 (empty: none)
        TPDFFieldType type;
    };
    const Case cases[] = {
        {"<< /FT /Tx >>", "", ftText},
        {"<< /FT /Ch >>", "", ftChoice},
        {"<< /FT /Sig >>", "", ftSignature},
        {"<< /FT /Btn /Ff 65536 >>", "", ftPushButton},
        {"<< /FT /Btn /Ff 98304 >>", "", ftPushButton},  // both bits: push button first
        {"<< /FT /Btn >>", "", ftCheckBox},
        {"<< /FT /Btn /Ff (x) >>", "", ftCheckBox},
        {"<< /FT /Btn /Kids [] >>", "", ftRadioButton},
        {"<< /FT /Btn /Ff 32768 >>", "", ftRadioButton},
        {"<< /FT /Zz >>", "", ftNone},
        {"<< /FT (Tx) >>", "", ftNone},
        {"<< >>", "", ftNone},
        {"<< /Parent 3 0 R >>", "<< /FT /Tx >>", ftText},
        {"<< /Parent 3 0 R /Ff 65536 >>", "<< /FT /Btn >>", ftPushButton},
        {"<< /Parent 3 0 R >>", "<< /FT /Btn /Ff 32768 >>", ftRadioButton},
        {"<< /Parent 3 0 R >>", "<< /Parent 2 0 R >>", ftNone},  // a Parent loop
    };
    for (const Case &c : cases) {
        ObjectTable t;
        t.add(2, c.field);
        if (!c.parent.empty())
            t.add(3, c.parent);
        TPDFField field(*t.dict(2));
        EXPECT_EQ(field.GetFieldType(), c.type) << c.field << " " << c.parent;
    }
}

TEST(FormFields, RectangleAndName) {
    ObjectTable t;
    t.add(2, "<< /FT /Tx /Rect [100 700 300 720] /T <FEFF004E00e4> >>");
    TPDFField field(*t.dict(2));
    EXPECT_EQ(field.Left(), 100);
    EXPECT_EQ(field.Top(), 720);
    EXPECT_EQ(field.Width(), 200);
    EXPECT_EQ(field.Height(), 20);
    EXPECT_EQ(field.Name(), "N\xC3\xA4");
    t.add(3, "<< /Rect [1 (x) 3] /T /Name >>");
    TPDFField odd(*t.dict(3));
    EXPECT_EQ(odd.Left(), 1);
    EXPECT_EQ(odd.Width(), 2);
    EXPECT_EQ(odd.Height(), 0);
    EXPECT_EQ(odd.Name(), "");
}

TEST(Form, FieldTree) {
    ObjectTable t;
    // A text field with two kids, a radio group of widgets, a check box with its widget kids.
    t.add(1, "<< /Fields [2 0 R 5 0 R 8 0 R 9 0 R (direct)] >>");
    t.add(2, "<< /FT /Tx /T (name) /Kids [3 0 R 4 0 R] >>");
    t.add(3, "<< /Parent 2 0 R /T (first) >>");
    t.add(4, "<< /Parent 2 0 R /T (last) >>");
    t.add(5, "<< /FT /Btn /Ff 32768 /Kids [6 0 R 7 0 R] >>");
    t.add(6, "<< /Parent 5 0 R /Subtype /Widget >>");
    t.add(7, "<< /Parent 5 0 R /Subtype /Widget >>");
    t.add(8, "<< /FT /Btn /Kids [6 0 R] >>");
    t.add(9, "(no dictionary)");
    TPDFForm form(*t.dict(1));
    ASSERT_EQ(form.GetFieldCount(), 5);
    EXPECT_EQ(form.GetField(0)->Name(), "name");
    EXPECT_TRUE(form.GetField(0)->HasKids());
    EXPECT_EQ(form.GetField(1)->Parent(), form.GetField(0));
    EXPECT_EQ(form.GetField(1)->GetFieldType(), ftText);
    EXPECT_EQ(form.GetField(2)->Name(), "last");
    EXPECT_EQ(form.GetField(3)->GetFieldType(), ftRadioButton);
    EXPECT_FALSE(form.GetField(3)->HasKids());
    EXPECT_EQ(form.GetField(4)->GetFieldType(), ftRadioButton);
    EXPECT_EQ(form.GetField(5), nullptr);
    // CO and DR are made.
    EXPECT_EQ(t.dict(1)->GetValue("CO"), form.CO());
    EXPECT_EQ(form.CO()->GetCount(), 0);
    EXPECT_EQ(t.dict(1)->GetValue("DR"), form.DR());
}

TEST(Form, KidsLoopEnds) {
    ObjectTable t;
    t.add(1, "<< /Fields [2 0 R] /CO [] /DR << /Font << >> >> >>");
    t.add(2, "<< /FT /Tx /Kids [3 0 R] >>");
    t.add(3, "<< /Parent 2 0 R /Kids [2 0 R 3 0 R] >>");
    TPDFForm form(*t.dict(1));
    EXPECT_EQ(form.GetFieldCount(), 2);
    EXPECT_EQ(form.DR()->GetCount(), 1);  // kept
}

TEST(Form, SharedSubtreesAreBounded) {
    ObjectTable t;
    // Each level lists the next one twice: 2^40 paths through a small file.
    for (int level = 2; level < 42; ++level)
        t.add(level, "<< /FT /Tx /Kids [" + std::to_string(level + 1) + " 0 R " + std::to_string(level + 1) + " 0 R] >>");
    t.add(42, "<< /FT /Tx >>");
    t.add(1, "<< /Fields [2 0 R] >>");
    TPDFForm form(*t.dict(1));
    EXPECT_LE(form.GetFieldCount(), 65536);
}

TEST(Annots, SetAndReset) {
    TPDFStructure s;
    TPDFAnnots annots;
    EXPECT_EQ(annots.Annots(), nullptr);
    EXPECT_EQ(annots.Selected(), -1);
    TPDFArray *array = s.NewArray();
    annots.SetPage(array);
    EXPECT_EQ(annots.Annots(), array);
    annots.Reset();
    EXPECT_EQ(annots.Annots(), nullptr);
}
