/*
 * Reads a PDF's outline into a flat list of entries in the tree's order, each with its title,
 * depth, open state and, where read, its target. ReadDocumentOutline opens a resolve scope and
 * hands the document to an OutlineReader. Its Read walks the items from the Outlines dictionary's
 * First, depth first, adding each through add, which runs titles through oneLine and targets
 * through one LinkTargetReader used for the whole walk. Read then joins the reasons the walk
 * stopped or trimmed into the outline's cut text. With a branch asked for, the walk also notes the
 * entries below that entry, and branchOnly keeps only those.
 */
#include "renderserver/document_outline_reader.h"

#include "platform/utf8.h"
#include "renderserver/document_objects.h"
#include "renderserver/link_targets.h"

#include <set>
#include <vector>

namespace renderserver {

namespace {

using foundation::MaxOutlineDepth;
using foundation::MaxOutlineEntries;
using foundation::MaxOutlineTitle;

// A title on one line: control characters and runs of blanks as one blank, none at the ends; cut
// after MaxOutlineTitle characters.
std::string oneLine(const std::string &text, bool &cut) {
    std::string line;
    std::size_t characters = 0;
    bool blank = false;
    for (std::size_t at = 0; at < text.size();) {
        const platform::utf8::Decoded d = platform::utf8::decode(text, at);
        at += d.length;
        // Bytes that do not decode count as one U+FFFD each.
        const char32_t cp = d.valid ? d.cp : U'\uFFFD';
        // Controls up to the space, DEL, the no-break space and the line and paragraph separators
        // are blanks. A blank is only noted once something was written and only written before the
        // next visible character, so none stands at either end.
        if (cp <= U' ' || cp == 0x7F || cp == 0xA0 || cp == 0x2028 || cp == 0x2029) {
            blank = !line.empty();
            continue;
        }
        // The cap is checked before a character is added, and a pending blank counts too. With a
        // cap of 3, "ab cd" gives "ab c…": the blank and c are both added at a count of 2, and d
        // then finds the count at 4.
        if (characters >= static_cast<std::size_t>(MaxOutlineTitle)) {
            cut = true;
            line += "…";
            break;
        }
        if (blank) {
            line += ' ';
            ++characters;
        }
        blank = false;
        platform::utf8::append(line, cp);
        ++characters;
    }
    return line;
}

class OutlineReader {
public:
    OutlineReader(pdf::TSmartPDFDocument &document, int branch)
        : document_(document), targets_(document, 0), branch_(branch) {}

    foundation::DocumentOutline Read() {
        pdf::TPDFDictionary *catalog = document_.Catalog();
        // A missing catalog or Outlines dictionary leaves the outline empty, with no cut text.
        pdf::TPDFDictionary *root = catalog ? DictOf(document_, catalog->GetValue("Outlines")) : nullptr;
        if (root)
            items(DictOf(document_, root->GetValue("First")));
        // why refers to outline_.cut itself; the reasons follow in a fixed order, separated by one
        // blank.
        std::string &why = outline_.cut;
        if (tooMany_)
            why = "Das Inhaltsverzeichnis ist gekürzt: es hat mehr als " + std::to_string(MaxOutlineEntries) +
                  " Einträge.";
        if (tooDeep_)
            why += std::string(why.empty() ? "" : " ") + "Einträge tiefer als " + std::to_string(MaxOutlineDepth) +
                   " Ebenen fehlen.";
        if (longTitle_)
            why += std::string(why.empty() ? "" : " ") + "Titel länger als " + std::to_string(MaxOutlineTitle) +
                   " Zeichen sind gekürzt.";
        if (loop_)
            why += std::string(why.empty() ? "" : " ") + "Das Inhaltsverzeichnis der Datei ist beschädigt.";
        // branchOnly moves the cut text over as well, so a branch reply says why the whole walk
        // was cut.
        if (branch_ > 0)
            return branchOnly();
        return std::move(outline_);
    }

private:
    // The items from first on and their children, depth first without recursion: the stack holds
    // the next sibling at each depth.
    void items(pdf::TPDFDictionary *first) {
        std::vector<pdf::TPDFDictionary *> next{first};
        // By depth: whether the entries there are shown as the file opens the tree, and whether
        // they lie below the branch asked for.
        std::vector<bool> shown{true}, below{false};
        while (!next.empty()) {
            pdf::TPDFDictionary *item = next.back();
            // A null on top means that depth's siblings are done. Popping it with its two flags
            // returns to the parent's level, whose next sibling was stored before the children
            // were pushed.
            if (!item) {
                next.pop_back();
                shown.pop_back();
                below.pop_back();
                continue;
            }
            const int depth = static_cast<int>(next.size()) - 1;
            // The sibling is stored before any child is pushed, so the walk resumes there once the
            // child level is exhausted.
            next.back() = DictOf(document_, item->GetValue("Next"));
            // An item met again through Next or First marks a loop. The rest of that depth is
            // dropped, and the walk goes on with the parent's siblings.
            if (!seen_.insert(item).second) {
                loop_ = true;
                next.back() = nullptr;
                continue;
            }
            // Checked before adding, so at most MaxOutlineEntries entries are kept; the return
            // ends the whole walk, not only this level.
            if (static_cast<int>(outline_.entries.size()) >= MaxOutlineEntries) {
                tooMany_ = true;
                return;
            }
            // The entry about to be added has the 1-based number size + 1; with branch 3, the
            // third entry added is the branch.
            const bool isBranch = static_cast<int>(outline_.entries.size()) + 1 == branch_;
            // With a branch, only the entries below it get a target. Otherwise only entries whose
            // ancestors all open are read; the top level always counts as shown.
            const bool read = branch_ > 0 ? below.back() : shown.back();
            add(*item, depth, read);
            // The branch entry's own level is not below it, so the branch entry itself is left out
            // of branchEntries_.
            if (below.back())
                branchEntries_.push_back(outline_.entries.size() - 1);
            if (pdf::TPDFDictionary *child = DictOf(document_, item->GetValue("First"))) {
                // Children that would reach MaxOutlineDepth are not walked at all, so that whole
                // subtree is missing rather than partly kept.
                if (depth + 1 < MaxOutlineDepth) {
                    next.push_back(child);
                    // A child level is shown only if its parent is shown and opens, as the entry
                    // just added says.
                    shown.push_back(shown.back() && outline_.entries.back().open);
                    below.push_back(below.back() || isBranch);
                } else {
                    tooDeep_ = true;
                }
            }
        }
    }

    void add(pdf::TPDFDictionary &item, int depth, bool readTarget) {
        foundation::OutlineEntry entry;
        entry.title = oneLine(TextOf(document_, item.GetValue("Title")), longTitle_);
        entry.depth = depth;
        const auto *count = pdf::pdf_cast<pdf::TPDFNumeric>(document_.Resolve(item.GetValue("Count")));
        // Only a positive Count opens the item; a zero, negative or missing Count leaves it
        // closed.
        entry.open = count && count->GetValue() > 0;
        if (!readTarget) {
            // -1 marks a target that was not read.
            entry.page = -1;
        } else if (const LinkTarget target = targets_.Read(item); target.kind == foundation::LinkKind::Page) {
            entry.page = target.page;
            entry.top = target.top;
        }
        outline_.entries.push_back(std::move(entry));
    }

    // The entries below the branch, the first level below it at depth 0.
    foundation::DocumentOutline branchOnly() {
        foundation::DocumentOutline branch;
        branch.cut = std::move(outline_.cut);
        // The first noted entry is the branch's first child, so its depth becomes 0. With no
        // entries below the branch, the reply is empty and keeps only the cut text.
        const int top = branchEntries_.empty() ? 0 : outline_.entries[branchEntries_.front()].depth;
        for (const std::size_t at : branchEntries_) {
            foundation::OutlineEntry entry = std::move(outline_.entries[at]);
            entry.depth -= top;
            branch.entries.push_back(std::move(entry));
        }
        return branch;
    }

    pdf::TSmartPDFDocument &document_;
    LinkTargetReader targets_;
    int branch_;
    foundation::DocumentOutline outline_;
    std::vector<std::size_t> branchEntries_;  // indexes into outline_.entries
    std::set<const pdf::TPDFDictionary *> seen_;
    bool tooMany_ = false, tooDeep_ = false, longTitle_ = false, loop_ = false;
};

}  // namespace

foundation::DocumentOutline ReadDocumentOutline(pdf::TSmartPDFDocument &document, int branch) {
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    return OutlineReader(document, branch).Read();
}

}  // namespace renderserver
