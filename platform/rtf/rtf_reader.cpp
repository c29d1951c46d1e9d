/*
 * Parses RTF in one pass into paragraphs of formatted runs. A stack of group states is copied on
 * each '{' and popped on '}', so formatting set inside a group ends with it; the first control
 * word of a group can send its content to a destination (font table, colour table, picture or
 * skip) instead of the body. Plain bytes are collected per code page and decoded in batches, and
 * text is appended to runs of the current paragraph, merging runs of equal format. Paragraph, cell
 * and row marks close paragraphs.
 */
#include "platform/rtf/rtf_reader.h"

#include "platform/ascii.h"
#include "platform/rtf/code_page.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

namespace platform::rtf {

namespace {

// Where the text of a group goes.
enum class Destination { Text, Skip, FontTable, ColorTable, Picture };

// Copied whole when a group opens, so a nested group starts with its parent's formats, destination
// and code page and loses its own changes when it closes.
struct GroupState {
    Destination destination = Destination::Text;
    CharFormat chars;
    ParaFormat para;
    int unicodeSkip = 1;  // \ucN: characters that stand in for each \uN
    // The code page that decodes plain bytes; \f and \ansicpg change it.
    int codePage = 1252;
    bool inTable = false;  // \intbl: paragraph marks separate lines inside one cell
};

struct FontEntry {
    std::string name;
    int codePage = 0;  // 0: the document's
};

// Groups that hold no body text even when written without \*.
constexpr std::string_view kSkippedDestinations[] = {
    "stylesheet", "info",       "listtable", "listoverridetable", "revtbl",
    "rsidtbl",                      "generator",  "xmlnstbl",  "header",            "headerl",
    "headerr",                      "headerf",    "footer",    "footerl",           "footerr",
    "footerf",                      "fldinst",    "themedata", "colorschememapping", "datastore",
    "latentstyles",                 "pgdsctbl",   "mmathPr",   "nonshppict",        "objdata",
    "filetbl",                      "footnote",   "author",    "operator",          "title",
    "subject",                      "keywords",   "comment",   "doccomm",           "template",
    "bkmkstart",                    "bkmkend",    "xe",        "tc",                "txe",
};

// Destinations that may be marked ignorable (\*) but whose content we want.
constexpr std::string_view kKeptStarredDestinations[] = {"shppict", "pict"};

// Control words that each stand for a single character; controlWord looks them up last, after
// every other word.
constexpr std::array<std::pair<std::string_view, char32_t>, 11> kSymbolWords = {{
    {"emdash", 0x2014},
    {"endash", 0x2013},
    {"bullet", 0x2022},
    {"lquote", 0x2018},
    {"rquote", 0x2019},
    {"ldblquote", 0x201C},
    {"rdblquote", 0x201D},
    {"emspace", 0x2003},
    {"enspace", 0x2002},
    {"qmspace", 0x2005},
    {"zwj", 0x200D},
}};

// Only ASCII letters form control words; anything else after a backslash is a control symbol.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Reader {
public:
    explicit Reader(std::string_view input) : in_(input) {}

    // Each character is consumed here or by the handler it reaches, and handlers advance pos_ past
    // whatever they read.
    Document run()
    {
        while (pos_ < in_.size()) {
            char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else {
                ++pos_;
                // Raw line ends are not text; paragraphs end only at \par and the other marks.
                if (c == '\r' || c == '\n') continue;
                if (c == '\t') {
                    flushBytes();
                    emitText("\t");
                    continue;
                }
                plainByte(static_cast<unsigned char>(c));
            }
        }
        // Pending bytes are decoded first so the last paragraph gets them; that paragraph is kept
        // only if it holds runs.
        flushBytes();
        finishParagraph(false);
        return std::move(doc_);
    }

private:
    // stack_ is never empty: it starts with one state and closeGroup never pops the last.
    GroupState &state() { return stack_.back(); }

    bool skipping() const { return overflow_ > 0 || stack_.back().destination == Destination::Skip; }

    void openGroup()
    {
        // Bytes collected under the outer group's code page are decoded before the new group can
        // change it.
        flushBytes();
        unicodeSkipLeft_ = 0;
        // Once overflowing, every further '{' only counts, so each matching '}' uncounts it and
        // the stack stays in step with the braces.
        if (stack_.size() >= static_cast<std::size_t>(kMaxGroupDepth) || overflow_ > 0) {
            ++overflow_;  // too deep: the content is dropped until the group closes
            return;
        }
        stack_.push_back(stack_.back());
        starPending_ = false;
        // groupFresh_ marks that the next control word is the group's first and may open a
        // destination.
        groupFresh_ = true;
    }

    void closeGroup()
    {
        flushBytes();
        unicodeSkipLeft_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.size() <= 1) return;  // an unbalanced '}' closes nothing
        Destination ending = stack_.back().destination;
        Destination outer = stack_[stack_.size() - 2].destination;
        // A table or picture is finished only when its outermost group closes, not a subgroup
        // inside it: in {\fonttbl{\f0 Arial;}} the inner '}' leaves the entry to its ';', and the
        // outer one finishes any entry left without one.
        if (ending == Destination::FontTable && outer != Destination::FontTable) finishFontEntry();
        if (ending == Destination::Picture && outer != Destination::Picture) finishPicture();
        stack_.pop_back();
        groupFresh_ = false;
    }

    void controlSequence()
    {
        // A backslash at the very end of the input is dropped.
        if (pos_ >= in_.size()) return;
        char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        std::size_t start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
        // At most 32 letters form the word; any further letters are then read as plain text.
        std::string_view word = in_.substr(start, pos_ - start);
        std::optional<int> param;
        if (pos_ < in_.size() && (in_[pos_] == '-' || IsAsciiDigit(in_[pos_]))) {
            std::size_t numStart = pos_;
            if (in_[pos_] == '-') ++pos_;
            while (pos_ < in_.size() && IsAsciiDigit(in_[pos_])) ++pos_;
            long long value = 0;
            auto [ptr, ec] = std::from_chars(in_.data() + numStart, in_.data() + pos_, value);
            // A number too large for long long becomes the int limit of its sign; one that fits is
            // clamped below, so "\li99999999999" gives INT32_MAX. A lone "-" is consumed but
            // parses nothing and leaves no parameter.
            if (ec == std::errc::result_out_of_range) value = in_[numStart] == '-' ? INT32_MIN : INT32_MAX;
            if (ptr == in_.data() + pos_ || ec == std::errc::result_out_of_range)
                param = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
        }
        // One space after a control word is its delimiter, not text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        // Freshness is read and cleared before dispatch, so only the group's first word sees it.
        bool fresh = groupFresh_;
        groupFresh_ = false;
        controlWord(word, param, fresh);
    }

    void controlSymbol(char c)
    {
        groupFresh_ = false;
        switch (c) {
        case '*':
            starPending_ = true;
            groupFresh_ = true;  // the destination word comes next
            return;
        case '\'': {
            // \'hh gives one byte decoded through the group's code page, e.g. \'e9 is byte 14 * 16
            // + 9 = 233.
            int hi = pos_ < in_.size() ? HexDigitValue(in_[pos_]) : -1;
            int lo = pos_ + 1 < in_.size() ? HexDigitValue(in_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) {  // a bad escape is dropped
                // Only a valid first digit is consumed; the rest is read as ordinary input.
                if (hi >= 0) ++pos_;
                return;
            }
            pos_ += 2;
            plainByte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        case '\\':
        case '{':
        case '}':
            // Escaped backslash and braces are literal bytes, not group marks.
            plainByte(static_cast<unsigned char>(c));
            return;
        case '~':
            emitCodePoint(0x00A0);
            return;
        case '_':
            emitCodePoint(0x2011);
            return;
        case '-':  // optional hyphen: invisible
            return;
        case '\n':
        case '\r':  // a backslash before a line end is a paragraph mark
            paragraphMark();
            return;
        case '\t':
            emitText("\t");
            return;
        default:
            return;
        }
    }

    void controlWord(std::string_view w, std::optional<int> param, bool fresh)
    {
        bool starred = starPending_;
        starPending_ = false;
        // Destinations are tried first because they depend on freshness; a starred word that is
        // fresh but unknown then hides its whole group.
        if (handleDestination(w, fresh)) return;
        if (starred && fresh) {  // an ignorable destination we don't know
            state().destination = Destination::Skip;
            return;
        }
        if (skipping()) {
            // Inside a skipped group only \bin matters: its raw bytes may hold braces or
            // backslashes that must not be parsed.
            if (w == "bin") skipBinary(param.value_or(0), false);
            return;
        }
        GroupState &s = state();
        int n = param.value_or(0);
        // A word without a parameter or with a nonzero one turns a toggle on; \b0 turns bold off.
        bool on = !param || *param != 0;

        switch (s.destination) {
        case Destination::FontTable:
            fontTableWord(w, param);
            return;
        case Destination::ColorTable:
            // The colour is packed as 0xRRGGBB with each channel clamped to 0..255:
            // \red255\green128\blue0 gives 0xFF8000. Other words in the table change nothing.
            if (w == "red") pendingColor_ = (pendingColor_ & 0x00FFFF) | (clampByte(n) << 16);
            else if (w == "green") pendingColor_ = (pendingColor_ & 0xFF00FF) | (clampByte(n) << 8);
            else if (w == "blue") pendingColor_ = (pendingColor_ & 0xFFFF00) | clampByte(n);
            else return;
            pendingColorSet_ = true;
            return;
        case Destination::Picture:
            pictureWord(w, param);
            return;
        default:
            break;
        }

        // Bytes of the preceding text are decoded before the word can change formats or code
        // pages.
        flushBytes();
        if (unicodeSkipLeft_ > 0 && w != "u") {
            --unicodeSkipLeft_;  // a control word standing in for a \uN character
            return;
        }

        if (w == "par") {
            // In a table, \par is held as a pending line break, so the cell's lines join with a
            // space instead of splitting the row into paragraphs.
            if (s.inTable) cellLineBreak_ = true;
            else paragraphMark();
        }
        else if (w == "line") emitText("\n");
        else if (w == "tab") emitText("\t");
        else if (w == "page" || w == "sect") paragraphMark();
        else if (w == "cell" || w == "nestcell") cellMark();
        else if (w == "row" || w == "nestrow") rowMark();
        else if (w == "u") unicodeChar(n);
        else if (w == "uc") s.unicodeSkip = std::clamp(n, 0, 10);
        else if (w == "pard") {
            s.para = ParaFormat{};
            s.inTable = false;
        } else if (w == "intbl") s.inTable = true;
        else if (w == "plain") {
            // \plain resets character formats but keeps the font named by \deff, looked up in the
            // font table as it stands at that moment.
            s.chars = CharFormat{};
            s.chars.fontFamily = fontName(defaultFont_);
        } else if (w == "b") s.chars.bold = on;
        else if (w == "i") s.chars.italic = on;
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth") s.chars.underline = on;
        else if (w == "ulnone") s.chars.underline = false;
        else if (w == "strike" || w == "striked") s.chars.strike = on;
        else if (w == "fs") s.chars.halfPoints = n > 0 ? std::min(n, 3276) : 24;
        else if (w == "f") selectFont(n);
        else if (w == "cf") s.chars.color = colorAt(n);
        else if (w == "highlight" || w == "cb" || w == "chcbpat") s.chars.highlight = colorAt(n);
        else if (w == "super") s.chars.shift = on ? VerticalShift::Super : VerticalShift::None;
        else if (w == "sub") s.chars.shift = on ? VerticalShift::Sub : VerticalShift::None;
        else if (w == "nosupersub") s.chars.shift = VerticalShift::None;
        else if (w == "ql") s.para.alignment = Alignment::Left;
        else if (w == "qr") s.para.alignment = Alignment::Right;
        else if (w == "qc") s.para.alignment = Alignment::Center;
        else if (w == "qj") s.para.alignment = Alignment::Justify;
        else if (w == "li") s.para.leftIndent = n;
        else if (w == "ri") s.para.rightIndent = n;
        else if (w == "fi") s.para.firstIndent = n;
        else if (w == "sb") s.para.spaceBefore = n;
        else if (w == "sa") s.para.spaceAfter = n;
        else if (w == "ansicpg") {
            // \ansicpg sets the page for fonts without their own page and for the current group's
            // bytes.
            documentCodePage_ = n;
            s.codePage = n;
        }
        else if (w == "deff") defaultFont_ = n;
        else if (w == "bin") skipBinary(n, false);
        else {
            // Words that reach this point and name no symbol are ignored.
            for (auto &[name, cp] : kSymbolWords)
                if (w == name) emitCodePoint(cp);
        }
    }

    // True when the word opened a destination (and set it on the group).
    bool handleDestination(std::string_view w, bool fresh)
    {
        // Only a group's first word may open a destination, and never while overflowing or inside
        // a skipped group.
        if (!fresh || overflow_ > 0 || state().destination == Destination::Skip) return false;
        GroupState &s = state();
        if (w == "fonttbl") {
            s.destination = Destination::FontTable;
            fontNumber_.reset();
            fontNameText_.clear();
            return true;
        }
        if (w == "colortbl") {
            s.destination = Destination::ColorTable;
            pendingColor_ = 0;
            pendingColorSet_ = false;
            return true;
        }
        // A \pict nested in a picture does not reset the picture already being read.
        if (w == "pict" && s.destination != Destination::Picture) {
            s.destination = Destination::Picture;
            picture_ = Picture{};
            pictureKnown_ = false;
            picScaleX_ = picScaleY_ = 100;
            picWidthGoal_ = picHeightGoal_ = 0;
            hexHigh_ = -1;
            return true;
        }
        // \shppict, and \pict inside a picture, are accepted even when starred so that the group
        // is not skipped; the destination stays as it is.
        if (std::ranges::find(kKeptStarredDestinations, w) != std::end(kKeptStarredDestinations)) return true;
        if (std::ranges::find(kSkippedDestinations, w) != std::end(kSkippedDestinations)) {
            s.destination = Destination::Skip;
            return true;
        }
        return false;
    }

    static std::uint32_t clampByte(int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); }

    // --- font table ---
    void fontTableWord(std::string_view w, std::optional<int> param)
    {
        // A new \fN finishes an entry still open because its name had no ';'.
        if (w == "f" && param) {
            if (fontNumber_) finishFontEntry();
            fontNumber_ = *param;
            fontNameText_.clear();
            fontCodePage_ = 0;
        } else if (w == "fcharset" && param) {
            // \fcharset and \cpg both set the entry's page; whichever comes later wins.
            fontCodePage_ = CodePageOfCharset(*param);
        } else if (w == "cpg" && param) {
            fontCodePage_ = *param;
        }
    }

    void fontTableByte(unsigned char b)
    {
        if (b == ';') {
            finishFontEntry();
            return;
        }
        // Font names are capped at 256 bytes.
        if (fontNameText_.size() < 256) fontNameText_.push_back(static_cast<char>(b));
    }

    void finishFontEntry()
    {
        // Entries without a number are dropped and the table holds at most 4096 fonts; a repeated
        // number replaces the earlier entry.
        if (fontNumber_ && fonts_.size() < 4096) {
            std::string name = fontNameText_;
            while (!name.empty() && name.back() == ' ') name.pop_back();
            while (!name.empty() && name.front() == ' ') name.erase(name.begin());
            int page = fontCodePage_ != 0 ? fontCodePage_ : documentCodePage_;
            // The name is decoded in the font's own page, else the document's; the entry keeps 0
            // in that case, so selectFont uses the document's page current at selection time.
            fonts_[*fontNumber_] = FontEntry{DecodeCodePage(name, page), fontCodePage_};
        }
        fontNumber_.reset();
        fontNameText_.clear();
        fontCodePage_ = 0;
    }

    std::string fontName(int number) const
    {
        auto it = fonts_.find(number);
        return it == fonts_.end() ? std::string() : it->second.name;
    }

    void selectFont(int number)
    {
        GroupState &s = state();
        auto it = fonts_.find(number);
        // An unknown font number leaves the format unchanged.
        if (it == fonts_.end()) return;
        s.chars.fontFamily = it->second.name;
        s.codePage = it->second.codePage != 0 ? it->second.codePage : documentCodePage_;
    }

    // --- colour table ---
    void colorTableByte(unsigned char b)
    {
        // Each ';' ends one colour, and an entry with no colour words is stored as not set: in
        // {\colortbl;\red255\green0\blue0;} index 0 is unset and index 1 is 0xFF0000, which \cf1
        // selects.
        if (b != ';') return;
        if (colors_.size() < 4096) colors_.push_back(RtfColor{pendingColorSet_, pendingColor_});
        pendingColor_ = 0;
        pendingColorSet_ = false;
    }

    RtfColor colorAt(int index) const
    {
        // Indexes outside the table give a default RtfColor.
        if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) return {};
        return colors_[static_cast<std::size_t>(index)];
    }

    // --- pictures ---
    void pictureWord(std::string_view w, std::optional<int> param)
    {
        int n = param.value_or(0);
        if (w == "pngblip") {
            picture_.kind = PictureKind::Png;
            pictureKnown_ = true;
        } else if (w == "jpegblip") {
            picture_.kind = PictureKind::Jpeg;
            pictureKnown_ = true;
        } else if (w == "emfblip" || w == "wmetafile" || w == "macpict" || w == "dibitmap" ||
                   w == "wbitmap" || w == "pmmetafile") {
            // A metafile or bitmap word marks the picture unsupported until it finishes, even if a
            // PNG or JPEG word also appears.
            pictureKnown_ = false;
            unsupportedPicture_ = true;
        } else if (w == "picwgoal") picWidthGoal_ = std::max(n, 0);
        else if (w == "pichgoal") picHeightGoal_ = std::max(n, 0);
        else if (w == "picscalex") picScaleX_ = std::clamp(n, 1, 1000);
        else if (w == "picscaley") picScaleY_ = std::clamp(n, 1, 1000);
        else if (w == "bin") skipBinary(n, true);
    }

    void pictureByte(unsigned char b)
    {
        // Picture data is hex text; whitespace and other non-hex bytes are ignored, and each two
        // digits make one byte.
        int v = HexDigitValue(static_cast<char>(b));
        if (v < 0) return;
        if (hexHigh_ < 0) {
            hexHigh_ = v;
        } else {
            picture_.data.push_back(static_cast<char>(hexHigh_ * 16 + v));
            hexHigh_ = -1;
        }
    }

    void finishPicture()
    {
        if (pictureKnown_ && !unsupportedPicture_ && !picture_.data.empty()) {
            // The size in twips is goal times scale percent, computed in long long so the product
            // cannot overflow int before the division: \picwgoal2880 with \picscalex50 gives 1440.
            picture_.widthTwips = static_cast<int>(static_cast<long long>(picWidthGoal_) * picScaleX_ / 100);
            picture_.heightTwips = static_cast<int>(static_cast<long long>(picHeightGoal_) * picScaleY_ / 100);
            Run run;
            run.isPicture = true;
            // The picture group's own state is on top; the run takes the character format of the
            // group around it.
            run.format = stack_[stack_.size() - 2].chars;
            run.picture = std::move(picture_);
            current_.runs.push_back(std::move(run));
        }
        // Reset whether or not a run was made, so a dropped picture leaves nothing for the next
        // one.
        picture_ = Picture{};
        pictureKnown_ = false;
        unsupportedPicture_ = false;
    }

    // \binN: N raw bytes follow; never more than the input holds.
    void skipBinary(int count, bool intoPicture)
    {
        // A negative count skips nothing, and no count reads past the end of the input.
        std::size_t n = std::min<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 0, in_.size() - pos_);
        // Binary bytes go into the picture only when it is being read; otherwise they are just
        // passed over.
        if (intoPicture && !skipping()) picture_.data.append(in_.substr(pos_, n));
        pos_ += n;
    }

    // --- text ---
    void plainByte(unsigned char b)
    {
        if (skipping()) return;
        switch (state().destination) {
        case Destination::FontTable:
            fontTableByte(b);
            return;
        case Destination::ColorTable:
            colorTableByte(b);
            return;
        case Destination::Picture:
            pictureByte(b);
            return;
        default:
            break;
        }
        if (unicodeSkipLeft_ > 0) {
            --unicodeSkipLeft_;
            return;
        }
        // A change of code page decodes the bytes so far, so each batch holds bytes of one page.
        if (pendingCodePage_ != state().codePage) flushBytes();
        pendingCodePage_ = state().codePage;
        pendingBytes_.push_back(static_cast<char>(b));
    }

    // Bytes of the code page are collected so multi-byte pages decode whole characters.
    void flushBytes()
    {
        if (pendingBytes_.empty()) return;
        std::string bytes;
        // swap leaves pendingBytes_ empty before emitText runs.
        bytes.swap(pendingBytes_);
        emitText(DecodeCodePage(bytes, pendingCodePage_));
    }

    void unicodeChar(int n)
    {
        char32_t unit = static_cast<char32_t>(n < 0 ? n + 65536 : n) & 0xFFFF;
        // The next unicodeSkip characters are the fallback text and are dropped.
        unicodeSkipLeft_ = state().unicodeSkip;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (highSurrogate_) emitCodePoint(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        // A pending high half not followed by a low one is dropped here.
        highSurrogate_ = 0;
        if (unit == 0) return;
        emitCodePoint(unit);
    }

    void emitCodePoint(char32_t cp)
    {
        if (skipping() || state().destination != Destination::Text) return;
        // Pending bytes go out first so the text stays in input order.
        flushBytes();
        std::string text;
        utf8::append(text, cp);
        emitText(text);
    }

    void emitText(std::string_view text)
    {
        if (text.empty() || skipping() || state().destination != Destination::Text) return;
        if (cellLineBreak_) {
            cellLineBreak_ = false;
            // A held cell line break turns into a space unless the next text is itself a tab.
            if (text != "\t") emitText(" ");
        }
        const CharFormat &format = state().chars;
        // Text joins the last run when that run has the same character format and is not a
        // picture.
        if (!current_.runs.empty() && !current_.runs.back().isPicture && current_.runs.back().format == format) {
            current_.runs.back().text.append(text);
            // The paragraph format follows each piece of text, which is what the last, unmarked
            // paragraph keeps.
            current_.format = state().para;
            return;
        }
        current_.format = state().para;
        Run run;
        run.text.assign(text);
        run.format = format;
        current_.runs.push_back(std::move(run));
    }

    void paragraphMark()
    {
        if (skipping() || state().destination != Destination::Text) return;
        flushBytes();
        finishParagraph(true);
    }

    // A paragraph takes the properties in force at its mark; the last one, which may have no mark,
    // those in force at its last text.
    void finishParagraph(bool always)
    {
        // always is false only at the end of input, where an empty paragraph is not added; a mark
        // always adds one, empty or not.
        if (!always && current_.runs.empty()) return;
        if (always) current_.format = stack_.back().para;
        doc_.paragraphs.push_back(std::move(current_));
        current_ = Paragraph{};
        // Cell counting and a held cell break belong to one paragraph.
        cellsInRow_ = 0;
        cellLineBreak_ = false;
    }

    void cellMark()
    {
        if (skipping() || state().destination != Destination::Text) return;
        flushBytes();
        cellLineBreak_ = false;
        // The count reaches 1 at the first cell, so up to kMaxTableColumns - 1 cell marks give
        // tabs and later ones give spaces.
        emitText(++cellsInRow_ < kMaxTableColumns ? "\t" : " ");
    }

    void rowMark()
    {
        if (skipping() || state().destination != Destination::Text) return;
        flushBytes();
        // The row's last cell mark is not a separator.
        if (!current_.runs.empty() && !current_.runs.back().isPicture) {
            std::string &t = current_.runs.back().text;
            // Only one trailing tab or space is removed, and a run left empty is dropped.
            if (!t.empty() && (t.back() == '\t' || t.back() == ' ')) t.pop_back();
            if (t.empty()) current_.runs.pop_back();
        }
        finishParagraph(true);
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_{GroupState{}};
    // Groups opened beyond kMaxGroupDepth and not yet closed.
    int overflow_ = 0;
    bool starPending_ = false;
    bool groupFresh_ = false;
    int unicodeSkipLeft_ = 0;
    // High surrogate waiting for its low half; 0 when none.
    char32_t highSurrogate_ = 0;

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, FontEntry> fonts_;
    std::optional<int> fontNumber_;
    std::string fontNameText_;
    int fontCodePage_ = 0;

    std::vector<RtfColor> colors_;
    std::uint32_t pendingColor_ = 0;
    bool pendingColorSet_ = false;

    Picture picture_;
    bool pictureKnown_ = false;
    bool unsupportedPicture_ = false;
    int picWidthGoal_ = 0, picHeightGoal_ = 0, picScaleX_ = 100, picScaleY_ = 100;
    // First hex digit of a byte still waiting for its second; -1 when none.
    int hexHigh_ = -1;

    std::string pendingBytes_;
    int pendingCodePage_ = 1252;

    std::size_t cellsInRow_ = 0;
    bool cellLineBreak_ = false;
    Paragraph current_;
    Document doc_;
};

}  // namespace

std::string Document::plainText() const
{
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // Paragraphs are joined by '\n', with none after the last.
        if (i) out.push_back('\n');
        for (const Run &run : paragraphs[i].runs) out += run.text;
    }
    return out;
}

// A fresh Reader per call, so no state carries over between documents.
Document ReadRtf(std::string_view bytes) { return Reader(bytes).run(); }

// Only input that begins with exactly these five bytes counts as RTF; leading whitespace does not.
bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

}  // namespace platform::rtf
