#pragma once

// The outline (bookmark) tree of a writer document: items in a flat list in the order they were
// added, linked as a tree by parent, children and siblings; written at the end of the document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdfwriter {

class TPDFAction;
class TPDFOutlines;
class TPDFObjectWriter;

enum : std::uint8_t { osBold = 1, osItalic = 2 };

class TPDFOutlineNode {
public:
    TPDFOutlineNode(TPDFOutlines &owner, TPDFOutlineNode *parent) : Owner(&owner), Parent(parent) {}

    // Direct children.
    int GetCount() const { return static_cast<int>(Children.size()); }
    // The child without a previous sibling and the one without a next sibling; null without children.
    TPDFOutlineNode *GetFirstChild() const;
    TPDFOutlineNode *GetLastChild() const;
    // Removes the item and its children from the tree and frees them.
    void Delete();
    void Save();

    int ObjectNumber = 0;
    std::vector<TPDFOutlineNode *> Children;
    TPDFOutlines *Owner;
    TPDFOutlineNode *Parent;
    TPDFOutlineNode *Prev = nullptr, *Next = nullptr;
    std::string Title;
    bool Expanded = false;
    // 0: the title as a literal string; else as UTF-16 from that character set's code page.
    std::uint8_t Charset = 0;
    TPDFAction *Action = nullptr;
    std::uint32_t Color = 0;  // red in the low byte; 0: none
    std::uint8_t Style = 0;   // osBold, osItalic
};

class TPDFOutlines {
public:
    explicit TPDFOutlines(TPDFObjectWriter &document) : document_(document) {}

    // A new item: the last child of Parent (null: a top-level item).
    TPDFOutlineNode &Add(TPDFOutlineNode *parent, const std::string &title);
    int GetCount() const { return static_cast<int>(items_.size()); }
    TPDFOutlineNode &GetItem(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    void Clear();
    // The /Outlines dictionary's number: 0 until the document writes it.
    int ObjectNumber = 0;
    TPDFObjectWriter &Document() const { return document_; }
    // The items' objects and the /Outlines dictionary; nothing without items.
    void Save();

private:
    friend class TPDFOutlineNode;
    TPDFObjectWriter &document_;
    std::vector<std::unique_ptr<TPDFOutlineNode>> items_;
};

}  // namespace pdfwriter
