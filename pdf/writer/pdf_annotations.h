#pragma once

// Link annotations of a page and the URI actions they trigger; the actions belong to the
// document's action list, which numbers and writes them at the end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdfwriter {

class TPDFObjectWriter;
class TPDFPage;

class TPDFAction {
public:
    virtual ~TPDFAction() = default;
    virtual void Save() = 0;
    TPDFObjectWriter *Document = nullptr;
    int ObjectNumber = 0;
    TPDFAction *Next = nullptr;
};

class TPDFURLAction : public TPDFAction {
public:
    void Save() override;
    // Raises "URL cannot be empty".
    void SetURL(const std::string &url);
    const std::string &URL() const { return url_; }

private:
    std::string url_;
};

// The document's actions, owned.
class TPDFActions {
public:
    int Add(std::unique_ptr<TPDFAction> action, TPDFObjectWriter &document);
    int IndexOf(const TPDFAction *action) const;
    TPDFAction &GetAction(int index) { return *actions_[static_cast<std::size_t>(index)]; }
    int GetCount() const { return static_cast<int>(actions_.size()); }
    void Clear() { actions_.clear(); }

private:
    std::vector<std::unique_ptr<TPDFAction>> actions_;
};

// Its page-facing members (numbering through the page's document, page coordinates) are defined
// with the page, in page_annotations.cpp.
class TPDFCustomAnnotation {
public:
    // Raises "Annotation must have TPDFPage as owner" without an owner.
    explicit TPDFCustomAnnotation(TPDFPage *owner);
    virtual ~TPDFCustomAnnotation() = default;
    virtual void Save() = 0;
    // The flag set (bits 1, 2, 4 ... 64) as written after /F.
    int GetFlags() const { return Flags & 0x7F; }
    // Canvas units, corners ordered, rounded to whole points.
    void SetRect(double left, double top, double right, double bottom);

    TPDFPage *Owner;
    int ObjectNumber = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::uint8_t Flags = 0;
    std::string Border = "[0 0 1]";
    std::uint32_t Color = 0xFFFF;  // red in the low byte
};

class TPDFActionAnnotation : public TPDFCustomAnnotation {
public:
    using TPDFCustomAnnotation::TPDFCustomAnnotation;
    void Save() override;
    // Registers the action with the document and keeps it.
    void SetAction(TPDFAction &action);
    TPDFAction *Action = nullptr;
};

}  // namespace pdfwriter
