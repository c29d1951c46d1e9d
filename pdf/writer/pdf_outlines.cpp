/*
 * Writes the outline tree as PDF objects and maintains its sibling links as items are added or
 * removed. Items live in TPDFOutlines' flat list as unique pointers, and nodes refer to each other
 * only through raw Parent, Children, Prev and Next pointers into that list. TPDFOutlines::Save
 * must number every item before any item writes, since each item refers to its parent's, siblings'
 * and children's numbers. Delete relies on the friend access to erase the node from the owner's
 * list, which destroys it.
 */
#include "pdf/writer/pdf_outlines.h"

#include <algorithm>

#include "pdf/writer/pdf_annotations.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/object_writer.h"
#include "pdf/writer/writer_encryption.h"

namespace pdfwriter {

namespace {

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

TPDFOutlineNode *TPDFOutlineNode::GetFirstChild() const {
    // First and last are found by sibling links, not by position in Children, so Prev and Next
    // must stay consistent with Children.
    for (TPDFOutlineNode *child : Children)
        if (!child->Prev) return child;
    return nullptr;
}

TPDFOutlineNode *TPDFOutlineNode::GetLastChild() const {
    for (TPDFOutlineNode *child : Children)
        if (!child->Next) return child;
    return nullptr;
}

void TPDFOutlineNode::Delete() {
    while (!Children.empty()) Children.front()->Delete();
    // The item's own siblings close the gap: its neighbours in the flat list may belong to other
    // levels of the tree.
    if (Prev) Prev->Next = Next;
    if (Next) Next->Prev = Prev;
    if (Parent) std::erase(Parent->Children, this);
    auto &items = Owner->items_;
    const auto at = std::find_if(items.begin(), items.end(), [this](const auto &p) { return p.get() == this; });
    items.erase(at);  // frees this item: nothing of it is touched afterwards
}

void TPDFOutlineNode::Save() {
    TPDFObjectWriter &document = Owner->Document();
    document.StartObj(ObjectNumber);
    // A nonzero charset writes the title as UTF-16 hex with a FEFF mark, encrypted with this
    // object's number; otherwise as a literal string.
    if (Charset != 0)
        document.WriteStr("/Title <" + EncryptHexString(document.Encryption(), StrToUnicodeHex(Title, Charset), ObjectNumber) +
                          ">");
    else
        document.WriteStr("/Title " + document.LiteralString(Title, ObjectNumber));
    // Colour and style entries are written only for version v14.
    if (document.Version() == v14) {
        if (Color != 0)
            document.WriteStr("/C [" + FormatPDFFloat((Color & 0xFF) / 255.0) + " " +
                              FormatPDFFloat((Color >> 8 & 0xFF) / 255.0) + " " +
                              FormatPDFFloat((Color >> 16 & 0xFF) / 255.0) + " ]");
        // Bold is 2 and italic 1 in the outline's flags.
        const int flags = (Style & osBold ? 2 : 0) | (Style & osItalic ? 1 : 0);
        if (flags != 0) document.WriteStr("/F " + std::to_string(flags));
    }
    if (!Children.empty()) {
        // Counts direct children only; a collapsed item's count is negated, so three closed
        // children give "/Count -3".
        document.WriteStr(std::string("/Count ") + (Expanded ? "" : "-") + std::to_string(Children.size()));
        document.WriteStr("/First " + ref(GetFirstChild()->ObjectNumber));
        document.WriteStr("/Last " + ref(GetLastChild()->ObjectNumber));
    }
    // Top-level items name the /Outlines dictionary as their parent, so Owner->ObjectNumber must
    // be allocated before items are saved.
    document.WriteStr("/Parent " + ref(Parent ? Parent->ObjectNumber : Owner->ObjectNumber));
    if (Next) document.WriteStr("/Next " + ref(Next->ObjectNumber));
    if (Prev) document.WriteStr("/Prev " + ref(Prev->ObjectNumber));
    if (Action) document.WriteStr("/A " + ref(Action->ObjectNumber));
    document.CloseHObj();
    document.CloseObj();
}

TPDFOutlineNode &TPDFOutlines::Add(TPDFOutlineNode *parent, const std::string &title) {
    items_.push_back(std::make_unique<TPDFOutlineNode>(*this, parent));
    TPDFOutlineNode &node = *items_.back();
    node.Title = title;
    // The last sibling so far: the last child of the parent, or the last top-level item.
    TPDFOutlineNode *last = nullptr;
    if (parent) {
        last = parent->GetLastChild();
        parent->Children.push_back(&node);
    } else {
        for (const auto &item : items_)
            if (!item->Parent && !item->Next && item.get() != &node) last = item.get();
    }
    if (last) {
        last->Next = &node;
        node.Prev = last;
    }
    return node;
}

void TPDFOutlines::Clear() {
    while (!items_.empty()) items_.front()->Delete();
    // Reset so that a later Save allocates a fresh dictionary number.
    ObjectNumber = 0;
}

void TPDFOutlines::Save() {
    // Without items nothing is written and ObjectNumber stays 0.
    if (items_.empty()) return;
    ObjectNumber = document_.AllocObjectNumber();
    // All numbers are allocated before any item is written because items refer to each other by
    // number.
    for (const auto &item : items_) item->ObjectNumber = document_.AllocObjectNumber();
    for (const auto &item : items_) item->Save();
    document_.StartObj(ObjectNumber);
    document_.WriteStr("/Type /Outlines");
    // The dictionary's count is every item in the flat list, at all levels.
    document_.WriteStr("/Count " + std::to_string(items_.size()));
    for (const auto &item : items_)
        if (!item->Parent && !item->Prev) document_.WriteStr("/First " + ref(item->ObjectNumber));
    for (const auto &item : items_)
        if (!item->Parent && !item->Next) document_.WriteStr("/Last " + ref(item->ObjectNumber));
    document_.CloseHObj();
    document_.CloseObj();
}

}  // namespace pdfwriter
