/*
 * Walks the bytes once with a single cursor and tells text, comments, CDATA, processing
 * instructions, declarations, end tags and start tags apart by their opening characters, counting
 * nodes and element depth as it goes. The first bound that is broken ends the walk, and its German
 * reason is returned. Malformed markup is never judged: the cursor only skips on to the next
 * delimiter or to the end.
 */
#include "einvoice/xml_prescan.h"

#include <algorithm>

namespace einvoice {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Prescan {
public:
    Prescan(std::string_view bytes, const XmlBounds &bounds) : b_(bytes), bounds_(bounds) {}

    std::string Run() {
        while (at_ < b_.size() && refusal_.empty()) {
            if (b_[at_] != '<') {
                Node();
                ++counts_.texts;
                // Text runs to the next '<'; when there is none, find gives npos and min moves the
                // cursor to the end, which ends the loop.
                at_ = std::min(b_.find('<', at_), b_.size());
                continue;
            }
            // The order of the tests matters: "<!--", "<![CDATA[" and "<!DOCTYPE" all begin with
            // "<!", so the generic "<!" skip has to come after them.
            if (Starts("<!--"))
                SkipPast("-->");
            else if (Starts("<![CDATA[")) {
                Node();
                ++counts_.texts;
                SkipPast("]]>");
            } else if (Starts("<?"))
                SkipPast("?>");
            else if (Starts("<!DOCTYPE"))
                refusal_ = "Dokumenttypdeklaration (DTD) nicht erlaubt";
            else if (Starts("<!"))
                SkipPast(">");
            else if (Starts("</")) {
                // depth_ is unsigned, so a stray end tag at depth 0 leaves it at 0 instead of
                // letting it wrap round.
                depth_ -= depth_ > 0;
                SkipPast(">");
            } else
                StartTag();
        }
        return refusal_;
    }

private:
    bool Starts(std::string_view what) const { return b_.compare(at_, what.size(), what) == 0; }
    // Past the next `end`; at the end of the bytes when there is none (the parser says the rest).
    void SkipPast(std::string_view end) {
        const size_t found = b_.find(end, at_ + 1);
        at_ = found == std::string_view::npos ? b_.size() : found + end.size();
    }
    void SkipSpace() {
        while (at_ < b_.size() && IsSpace(b_[at_]))
            ++at_;
    }
    void Refuse(std::string what) {
        // The line is the count of '\n' before the cursor, plus one: with two newlines before it,
        // the reason ends in "(Zeile 3)".
        const size_t line = size_t(std::count(b_.begin(), b_.begin() + std::ptrdiff_t(std::min(at_, b_.size())), '\n')) + 1;
        refusal_ = what + " (Zeile " + std::to_string(line) + ")";
    }
    void Node() {
        // Only the first refusal is kept, and the counter stops once it is set. With the default
        // bound of 2'000'000 the reason reads "mehr als 2 Millionen Knoten"; a bound of 1500 gives
        // "mehr als 1500 Knoten".
        if (refusal_.empty() && ++nodes_ > bounds_.nodes)
            Refuse("mehr als " + (bounds_.nodes % 1'000'000 == 0 ? std::to_string(bounds_.nodes / 1'000'000) + " Millionen"
                                                                  : std::to_string(bounds_.nodes)) + " Knoten");
    }

    // A start tag: its attributes counted, quoted values skipped whole (they may hold '>').
    void StartTag() {
        Node();
        ++counts_.elements;
        ++at_;
        while (at_ < b_.size() && !IsSpace(b_[at_]) && b_[at_] != '>' && b_[at_] != '/')
            ++at_;
        // These counts start afresh with each start tag, which makes both bounds per element.
        size_t attributes = 0;
        size_t namespaces = 0;
        while (refusal_.empty()) {
            SkipSpace();
            if (at_ >= b_.size())
                return;
            if (b_[at_] == '>') {
                ++at_;
                // Depth grows only for a tag closed by a plain '>'. With the default bound of 64,
                // the 65th open level is refused.
                if (++depth_ > bounds_.depth)
                    Refuse("mehr als " + std::to_string(bounds_.depth) + " Ebenen verschachtelter Elemente");
                return;
            }
            if (b_[at_] == '/') {  // an empty element: "/>"
                // A self-closing element has no end tag, so depth stays as it is; a lone '/' is
                // stepped over by one byte.
                at_ += at_ + 1 < b_.size() && b_[at_ + 1] == '>' ? 2 : 1;
                return;
            }
            const size_t name = at_;
            while (at_ < b_.size() && !IsSpace(b_[at_]) && b_[at_] != '=' && b_[at_] != '>' && b_[at_] != '/')
                ++at_;
            if (at_ == name) {  // '=' or a quote without a name: not well-formed, the parser's to say
                at_ = b_.size();
                return;
            }
            const std::string_view attribute = b_.substr(name, at_ - name);
            if (++attributes > bounds_.attributes)
                return Refuse("mehr als " + std::to_string(bounds_.attributes) + " Attribute an einem Element");
            // A namespace declaration also counts toward the attribute bound; a bare "xmlns"
            // declares the default namespace.
            if ((attribute == "xmlns" || attribute.starts_with("xmlns:")) && ++namespaces > bounds_.namespaces)
                return Refuse("mehr als " + std::to_string(bounds_.namespaces) + " Namensraumdeklarationen an einem Element");
            Node();
            ++counts_.attributes;
            SkipSpace();
            if (at_ < b_.size() && b_[at_] == '=') {
                ++at_;
                SkipSpace();
                if (at_ < b_.size() && (b_[at_] == '"' || b_[at_] == '\'')) {
                    // The value ends at the next quote of the same kind, so any '>' or other quote
                    // inside it is not read as markup; an unclosed value runs to the end.
                    const size_t close = b_.find(b_[at_], at_ + 1);
                    at_ = close == std::string_view::npos ? b_.size() : close + 1;
                }
            }
        }
    }

public:
    XmlCounts counts_;

private:
    std::string_view b_;
    const XmlBounds &bounds_;
    size_t at_ = 0;
    size_t nodes_ = 0;
    size_t depth_ = 0;
    std::string refusal_;
};

}  // namespace

std::string PrescanXml(std::string_view bytes, const XmlBounds &bounds, XmlCounts *counts) {
    Prescan scan(bytes, bounds);
    std::string refusal = scan.Run();
    // Counts are handed out even after a refusal, but then only as far as the walk got.
    if (counts)
        *counts = scan.counts_;
    return refusal;
}

}  // namespace einvoice
