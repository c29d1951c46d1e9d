#include "pdf/document/form.h"

#include "object_table.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"
#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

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

namespace {

// A file whose AcroForm tree is given as numbered objects (from 10 on), and the names its fields
// must list in order.
struct FormFile {
    std::string name;
    std::map<int, std::string> objects;
    std::string fields;  // the AcroForm's Fields value
    std::vector<std::string> listed;
};

// A node with n text-field kids numbered from first on, each named prefix + index.
void addKids(FormFile &f, int parent, int first, int n, const std::string &prefix, std::vector<int> *numbers = nullptr) {
    for (int i = 0; i < n; ++i) {
        const int num = first + i;
        f.objects[num] = "<< /Parent " + std::to_string(parent) + " 0 R /T (" + prefix + std::to_string(i) + ") >>";
        f.listed.push_back(prefix + std::to_string(i));
        if (numbers)
            numbers->push_back(num);
    }
}

std::string refs(int first, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i)
        out += " " + std::to_string(first + i) + " 0 R";
    return out + " ]";
}

FormFile manyKids(int kids, bool indirectKids) {
    FormFile f{indirectKids ? "kids array of its own" : "101 kids", {}, "[10 0 R]", {"top"}};
    f.objects[10] = std::string("<< /FT /Tx /T (top) /Kids ") + (indirectKids ? "11 0 R" : refs(100, kids)) + " >>";
    if (indirectKids)
        f.objects[11] = refs(100, kids);
    addKids(f, 10, 100, kids, "k");
    return f;
}

FormFile indirectFields(int count) {
    FormFile f{"150 indirect fields", {}, "11 0 R", {}};
    f.objects[11] = refs(100, count);
    for (int i = 0; i < count; ++i) {
        f.objects[100 + i] = "<< /FT /Ch /T (f" + std::to_string(i) + ") >>";
        f.listed.push_back("f" + std::to_string(i));
    }
    return f;
}

// Three levels under a root: a node per level with width kids; the leaves inherit FT from the root.
FormFile deepTree(int width) {
    FormFile f{"deeper tree", {}, "[10 0 R]", {"root"}};
    f.objects[10] = "<< /FT /Tx /T (root) /Kids " + refs(100, width) + " >>";
    int next = 100 + width;
    for (int a = 0; a < width; ++a) {
        const int node = 100 + a;
        f.objects[node] = "<< /Parent 10 0 R /T (a" + std::to_string(a) + ") /Kids " + refs(next, width) + " >>";
        f.listed.push_back("a" + std::to_string(a));
        addKids(f, node, next, width, "a" + std::to_string(a) + "b");
        next += width;
    }
    return f;
}

std::string buildFile(const FormFile &f) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    b.object(3, "<< /Fields " + f.fields + " /DR << >> >>");
    b.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    int size = 5;
    for (const auto &[num, text] : f.objects) {
        b.object(num, text);
        size = std::max(size, num + 1);
    }
    // Filler objects for the cache to turn over after the form is read.
    for (int i = 0; i < 2 * pdf::TSmartPDFReader::kCacheCapacity; ++i)
        b.object(size + i, "<< /Filler " + std::to_string(i) + " >>");
    size += 2 * pdf::TSmartPDFReader::kCacheCapacity;
    b.finish(b.classicXref("/Size " + std::to_string(size) + " /Root 1 0 R"));
    return b.bytes();
}

}  // namespace

// Forms larger than the object cache: every field stays readable while the tree is walked and long
// after (ASan reports any object read after the cache let it go).
TEST(Form, TreesLargerThanTheObjectCacheListEveryField) {
    const FormFile cases[] = {manyKids(101, false), manyKids(120, true), indirectFields(150), deepTree(12)};
    for (const FormFile &c : cases) {
        SCOPED_TRACE(c.name);
        platform::TMemoryStream stream(buildFile(c));
        TSmartPDFLink link(stream, "");
        ASSERT_TRUE(link.OK());
        TSmartPDFDocument &doc = *link.Document();
        const TPDFForm *form = doc.Form();
        ASSERT_NE(form, nullptr);
        // Turn the cache over twice, with no scope open.
        for (int i = 0; i < 2 * TSmartPDFReader::kCacheCapacity; ++i)
            doc.Resolve(c.objects.rbegin()->first + 1 + i, 0);
        std::vector<std::string> names;
        for (int i = 0; i < form->GetFieldCount(); ++i) {
            TPDFField *field = form->GetField(i);
            names.push_back(field->Name());
            EXPECT_EQ(field->Dictionary().GetValue("T")->Kind(), 0);
            ASSERT_NE(field->Ref(), nullptr);
            EXPECT_TRUE(field->Parent() == nullptr || &field->Dictionary() != &field->Parent()->Dictionary());
            EXPECT_NE(field->GetFieldType(), ftNone) << field->Name();
        }
        EXPECT_EQ(names, c.listed);
        ASSERT_NE(form->FieldsArray(), nullptr);
        EXPECT_GT(form->FieldsArray()->GetCount(), 0);
        // A field whose type comes from an ancestor's FT reads the chain again after the churn.
        const TPDFField *last = form->GetField(form->GetFieldCount() - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(GetInheritedFieldValue(&last->Dictionary(), "FT", doc)->GetAsText().empty(), false);
    }
}
