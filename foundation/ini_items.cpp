/*
 * Keeps an initialisation file as a vector of lines in file order, parsing key lines only when a
 * lookup reaches them. LoadText splits the text, and appendLine classifies each line and registers
 * section headers in 256 buckets chosen by the low byte of a case-insensitive name hash.
 * FindSection searches those buckets, and FindKey scans a section linearly or, in files averaging
 * over 249 other lines per section, uses a per-section key index built on first use. Inserting or
 * erasing lines moves the FirstLine of later sections and drops their key indexes, while count
 * keeps the statistics in step.
 */
#include "foundation/ini_items.h"

#include "platform/case_fold.h"
#include "platform/cp1252.h"
#include "platform/exceptions.h"
#include "platform/utf8.h"

#include <algorithm>
#include <bit>

namespace foundation {

namespace {

// Calls f with the upper-case form of every character of name. Bytes that are no UTF-8 are
// Windows-1252 characters, the code page the file was written in before.
template <typename F>
void forEachUpper(std::string_view name, F &&f) {
    // IniNameHash and SameIniName both reduce names to this same upper-case sequence, so two names
    // that SameIniName calls equal always hash alike.
    for (std::size_t pos = 0; pos < name.size();) {
        const auto c = static_cast<unsigned char>(name[pos]);
        if (c < 0x80) {
            // ASCII is upper-cased directly without decoding, and only a to z change.
            f(static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 32 : c));
            ++pos;
            continue;
        }
        const platform::utf8::Decoded d = platform::utf8::decode(name, pos);
        f(platform::UpperCodePoint(d.valid ? d.cp : platform::cp1252::toCodePoint(c)));
        pos += d.length;
    }
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only the first and last bytes are checked, so an indented ";" or "[" line stays Unparsed and
// Parse later makes it a key or plain line.
TIniLineKind classify(std::string_view line) {
    if (line.empty())
        return TIniLineKind::Blank;
    if (line.front() == ';')
        return TIniLineKind::Comment;
    // size >= 2 keeps a lone "[", whose front and back are the same byte, from becoming a section.
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2)
        return TIniLineKind::Section;
    return TIniLineKind::Unparsed;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    // Every byte up to 0x20 counts as blank, so tabs and other control bytes are trimmed too,
    // while bytes from 0x80 up are kept.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::uint32_t IniNameHash(std::string_view name) {
    std::uint32_t h = 0;
    // Example: "ab" gives 0x41, then rotl(0x41, 2) = 0x104 xor 0x42 = 0x146. The low byte 0x46
    // picks the bucket.
    forEachUpper(name, [&](char32_t u) { h = std::rotl(h, 2) ^ static_cast<std::uint32_t>(u); });
    return h;
}

bool SameIniName(std::string_view a, std::string_view b) {
    // The pure-ASCII path compares lengths and then bytes with a to z folded. Any other pair is
    // expanded to upper-case code points first.
    if (isAscii(a) && isAscii(b)) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
                   return up(x) == up(y);
               });
    }
    std::u32string ua, ub;
    forEachUpper(a, [&](char32_t u) { ua.push_back(u); });
    forEachUpper(b, [&](char32_t u) { ub.push_back(u); });
    return ua == ub;
}

TIniItems::TIniItems() = default;
TIniItems::~TIniItems() = default;

// The buckets are emptied one by one because the array itself stays. lastSection_ must be reset
// because it points into sections_.
void TIniItems::Clear() {
    lines_.clear();
    sections_.clear();
    for (auto &bucket : buckets_)
        bucket.clear();
    lastSection_ = nullptr;
    statistics_ = {};
    indexKeys_ = false;
}

// Key, Plain and Unparsed all land in Other, so parsing a line later leaves the statistics
// unchanged.
void TIniItems::count(const TIniLine &line, int delta) {
    switch (line.Kind) {
    case TIniLineKind::Blank:
        statistics_.Blank += delta;
        break;
    case TIniLineKind::Comment:
        statistics_.Comment += delta;
        break;
    case TIniLineKind::Section:
        statistics_.Sections += delta;
        break;
    default:
        statistics_.Other += delta;
    }
}

void TIniItems::appendLine(std::string raw) {
    TIniLine line;
    line.Kind = classify(raw);
    line.Raw = std::move(raw);
    if (line.Kind == TIniLineKind::Section) {
        auto entry = std::make_unique<TSectionEntry>();
        // The name drops the brackets but is not trimmed, so "[ A ]" names the section " A ".
        entry->Name = line.Raw.substr(1, line.Raw.size() - 2);
        entry->Hash = IniNameHash(entry->Name);
        // lines_.size() is the index the header is about to get, so FirstLine is the line after
        // it.
        entry->FirstLine = lines_.size() + 1;
        // The buckets hold raw pointers owned by sections_, so both must always change together.
        buckets_[entry->Hash & 0xFF].push_back(entry.get());
        sections_.push_back(std::move(entry));
    }
    count(line, 1);
    lines_.push_back(std::move(line));
}

void TIniItems::LoadText(std::string_view text) {
    Clear();
    // Everything from the first NUL byte on is dropped.
    text = text.substr(0, text.find('\0'));
    lines_.reserve(text.size() / 16);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Example: "a\r\nb\rc" gives "a", "b" and "c". A CR LF pair is one break, "\n\r" is two,
        // and a trailing break adds no empty last line.
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        appendLine(std::string(text.substr(pos, end - pos)));
        pos = end;
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    }
    lines_.shrink_to_fit();
    // Example: 2 sections with 500 other lines give 250 > 249, so key lookups use the per-section
    // index. The flag is set only here and by Clear.
    indexKeys_ = statistics_.Sections > 0 && statistics_.Other / statistics_.Sections > 249;
}

std::string TIniItems::SaveText() const {
    std::size_t size = 0;
    for (const TIniLine &line : lines_)
        size += (line.Written ? line.Text.size() + 1 + line.Value.size() : line.Raw.size()) + 2;
    std::string out;
    out.reserve(size);
    for (const TIniLine &line : lines_) {
        // Written lines are rebuilt as Text=Value, so their original spacing is lost. All other
        // lines keep their bytes.
        if (line.Written)
            out.append(line.Text).append("=").append(line.Value);
        else
            out.append(line.Raw);
        out.append("\r\n");
    }
    return out;
}

const TIniLine &TIniItems::Line(std::size_t index) const {
    if (index >= lines_.size())
        throw platform::EListError(platform::FormatMessage(platform::msg::SListIndexError, std::to_string(index)));
    return lines_[index];
}

TIniLine &TIniItems::Line(std::size_t index) {
    // The non-const overload reuses the const one, so both share one range check.
    return const_cast<TIniLine &>(static_cast<const TIniItems &>(*this).Line(index));
}

void TIniItems::Parse(std::size_t index) {
    TIniLine &line = lines_[index];
    if (line.Kind != TIniLineKind::Unparsed)
        return;
    std::string_view rest = line.Raw;
    // This skips the same bytes up to 0x20 that TrimBlanks removes.
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) < '!')
        rest.remove_prefix(1);
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) {
        line.Kind = TIniLineKind::Plain;
        line.Text = rest;
        return;
    }
    line.Kind = TIniLineKind::Key;
    // Example: "=x" keeps Text "=x" with an empty Value and is hashed as "=x".
    if (eq == 0) {
        line.Text = rest;  // nothing before "=": the whole text is the name
    } else {
        // Example: "  Name = 1 " gives Text "Name" and Value "1".
        line.Text = TrimBlanks(rest.substr(0, eq));
        line.Value = TrimBlanks(rest.substr(eq + 1));
    }
    line.Hash = IniNameHash(line.Text);
}

TIniItems::TSectionEntry *TIniItems::FindSection(std::string_view name, bool create) {
    // Repeated lookups of the same section skip hashing through the cached lastSection_.
    if (lastSection_ && SameIniName(lastSection_->Name, name))
        return lastSection_;
    const std::uint32_t hash = IniNameHash(name);
    const auto &bucket = buckets_[hash & 0xFF];
    // Searching from the newest entry back means that, of duplicate section headers, the later one
    // in the file is found, unlike keys, where the first wins.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        if ((*it)->Hash == hash && SameIniName((*it)->Name, name))
            return lastSection_ = *it;
    }
    if (!create)
        return nullptr;
    // A blank line separates the new header from a non-blank last line. The header always goes at
    // the end of the file.
    if (!lines_.empty() && lines_.back().Kind != TIniLineKind::Blank)
        appendLine(std::string());
    appendLine("[" + std::string(name) + "]");
    return lastSection_ = sections_.back().get();
}

std::size_t TIniItems::SectionEnd(const TSectionEntry &section) const {
    std::size_t i = section.FirstLine;
    while (i < lines_.size() && lines_[i].Kind != TIniLineKind::Section)
        ++i;
    return i;
}

std::size_t TIniItems::FindKey(TSectionEntry &section, std::string_view name, bool create) {
    // The name is trimmed like parsed key names, so " a " finds key "a".
    const std::string_view key = TrimBlanks(name);
    const std::uint32_t hash = IniNameHash(key);
    const std::size_t found = indexKeys_ ? findKeyIndexed(section, key, hash) : findKeyLinear(section, key, hash);
    if (found != npos || !create)
        return found;
    return insertKey(section, key, hash);
}

std::size_t TIniItems::findKeyLinear(const TSectionEntry &section, std::string_view name, std::uint32_t hash) {
    // Lines are parsed as the scan passes them, so a search can turn Unparsed lines into Key or
    // Plain.
    for (std::size_t i = section.FirstLine; i < lines_.size(); ++i) {
        if (lines_[i].Kind == TIniLineKind::Section)
            break;
        Parse(i);
        const TIniLine &line = lines_[i];
        if (line.Kind == TIniLineKind::Key && line.Hash == hash && SameIniName(line.Text, name))
            return i;
    }
    return npos;
}

void TIniItems::buildKeyIndex(TSectionEntry &section) {
    // The index is built once per section and kept until shiftSections, DeleteKeyLine or
    // EraseSection resets it.
    section.KeyIndex = std::make_unique<std::array<std::vector<std::size_t>, 256>>();
    const std::size_t end = SectionEnd(section);
    for (std::size_t i = section.FirstLine; i < end; ++i) {
        Parse(i);
        if (lines_[i].Kind == TIniLineKind::Key)
            (*section.KeyIndex)[lines_[i].Hash & 0xFF].push_back(i);
    }
}

// With duplicate keys the first one in the file wins, as in the linear search, so a file gives
// the same answers whatever its size.
std::size_t TIniItems::findKeyIndexed(TSectionEntry &section, std::string_view name, std::uint32_t hash) {
    if (!section.KeyIndex)
        buildKeyIndex(section);
    for (std::size_t i : (*section.KeyIndex)[hash & 0xFF]) {
        if (lines_[i].Hash == hash && SameIniName(lines_[i].Text, name))
            return i;
    }
    return npos;
}

std::size_t TIniItems::insertKey(TSectionEntry &section, std::string_view name, std::uint32_t hash) {
    // After the last key or plain line, so that comments and blank lines closing the section
    // stay behind the new key.
    std::size_t pos = section.FirstLine;
    // Example: header, "k=1", blank, ";c", next header. The walk back passes ";c" and the blank
    // and stops at "k=1", so the key goes before the blank. With no key or plain line, it goes
    // right after the header.
    for (std::size_t i = SectionEnd(section); i > section.FirstLine; --i) {
        Parse(i - 1);
        const TIniLineKind kind = lines_[i - 1].Kind;
        if (kind == TIniLineKind::Key || kind == TIniLineKind::Plain) {
            pos = i;
            break;
        }
    }
    TIniLine line;
    line.Kind = TIniLineKind::Key;
    // The line has an empty Value and Raw; callers fill in Value.
    line.Written = true;
    line.Hash = hash;
    line.Text = name;
    count(line, 1);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
    // pos is at least FirstLine, so this section keeps its start and only later sections move.
    shiftSections(pos, 1);
    // The index stays right for this section, because every indexed key lies before pos and none
    // of them moved.
    if (section.KeyIndex)
        (*section.KeyIndex)[hash & 0xFF].push_back(pos);  // after every key of the section
    return pos;
}

void TIniItems::shiftSections(std::size_t index, std::ptrdiff_t delta) {
    for (auto &entry : sections_) {
        if (entry->FirstLine > index) {
            // The sum goes through ptrdiff_t so that a negative delta works.
            entry->FirstLine = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(entry->FirstLine) + delta);
            entry->KeyIndex.reset();
        }
    }
}

void TIniItems::DeleteKeyLine(TSectionEntry &section, std::size_t index) {
    // Line() checks the index before anything is erased. Later keys of this section move down, so
    // its index is dropped.
    count(Line(index), -1);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    shiftSections(index, -1);
    section.KeyIndex.reset();
}

void TIniItems::EraseSection(TSectionEntry &section) {
    const std::size_t header = section.FirstLine - 1;
    std::size_t last = header;
    // A comment block followed by at most one blank line and the next header belongs to the
    // next section and stays.
    enum { Normal, AfterComment, AfterCommentAndBlank } state = Normal;
    const std::size_t end = SectionEnd(section);
    for (std::size_t i = section.FirstLine; i < end; ++i) {
        switch (lines_[i].Kind) {
        case TIniLineKind::Comment:
            state = AfterComment;
            break;
        case TIniLineKind::Blank:
            if (state == AfterComment) {
                state = AfterCommentAndBlank;
            } else {
                last = i;
                state = Normal;
            }
            break;
        default:
            last = i;
            state = Normal;
        }
    }
    // Lines leave the statistics before they are erased.
    for (std::size_t i = header; i <= last; ++i)
        count(lines_[i], -1);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    auto &bucket = buckets_[section.Hash & 0xFF];
    // The pointer leaves its bucket before the owning unique_ptr below destroys the entry.
    bucket.erase(std::find(bucket.begin(), bucket.end(), &section));
    if (lastSection_ == &section)
        lastSection_ = nullptr;
    const std::size_t removed = last - header + 1;
    auto owner = std::find_if(sections_.begin(), sections_.end(), [&](const auto &e) { return e.get() == &section; });
    sections_.erase(owner);  // section is gone from here on
    // Later sections had FirstLine past last and now move back by removed. Example: header 10 and
    // last 13 remove 4 lines, so a FirstLine of 17 becomes 13.
    shiftSections(last, -static_cast<std::ptrdiff_t>(removed));
}

}  // namespace foundation
