/*
 * Splits a Type 1 font program into clear text, eexec part and trailer, reads the font matrix,
 * bounding box and encoding from the clear text, then decrypts the eexec part for lenIV, the
 * subroutines and the charstrings. The three loaders must run in order (LoadFontFile,
 * LoadType1Program, LoadPrivatePart), because each reads the text the one before stored. A glyph
 * is then translated by decrypting its charstring and running it through the shared charstring
 * machine, with each Type 1 operator turned into a command in commands_. Type1State carries the
 * operand stack, the values that other subroutines leave for pop, and the flex points across the
 * recursive runs for callsubr and seac, which stop at kMaxSubrDepth.
 */
#include "pdf/fonts/type1_decoder.h"

#include <algorithm>
#include <charconv>

#include "pdf/fonts/charstring_interpreter.h"
#include "pdf/fonts/ps_font_program.h"
#include "platform/ascii.h"

namespace pdf {

namespace {

bool isHexDigit(char c) { return platform::HexDigitValue(c) >= 0; }


// The eexec part may be stored as hexadecimal text; its first four bytes tell.
std::string binaryEexec(std::string_view data) {
    // Leading white space is skipped before the four-byte test. pos never passes size, so the
    // subtraction below cannot wrap.
    std::size_t pos = 0;
    while (pos < data.size() && IsPSWhiteSpace(data[pos]))
        ++pos;
    // Fewer than four characters left, or a non-hex one among the first four, means the part is
    // already binary and is returned unchanged.
    if (data.size() - pos < 4 || !std::all_of(data.begin() + pos, data.begin() + pos + 4, isHexDigit))
        return std::string(data);
    std::string out;
    out.reserve((data.size() - pos) / 2);
    // high holds the pending first digit of a byte, or -1 when none; an odd digit left at the end
    // is dropped.
    int high = -1;
    for (; pos < data.size(); ++pos) {
        const char c = data[pos];
        if (IsPSWhiteSpace(c))
            continue;
        // The first character that is neither white space nor a hex digit ends the hex text.
        if (!isHexDigit(c))
            break;
        if (high < 0) {
            high = platform::HexDigitValue(c);
        } else {
            // Two digits make one byte: 'A' then '1' give 10 << 4 | 1 = 0xA1.
            out += static_cast<char>(high << 4 | platform::HexDigitValue(c));
            high = -1;
        }
    }
    return out;
}

// Where the binary part starts after the "eexec" that ends the clear text, or npos.
std::size_t eexecDataStart(std::string_view data, std::size_t searchFrom) {
    // Each "eexec" is tried in turn, because only one followed by white space ends the clear text;
    // "eexecX" is skipped.
    for (std::size_t at = data.find("eexec", searchFrom); at != std::string_view::npos; at = data.find("eexec", at + 1)) {
        std::size_t pos = at + 5;
        if (pos >= data.size() || !IsPSWhiteSpace(data[pos]))
            continue;
        // CR LF counts as one separator, any other white space character as one byte: "eexec\r\n"
        // found at 100 gives 107.
        if (data.substr(pos, 2) == "\r\n")
            return pos + 2;
        return pos + 1;
    }
    return std::string_view::npos;
}

// The start of the trailer (zeros and cleartomark) at the end of a font file, or the end.
std::size_t trailerStart(std::string_view data, std::size_t from) {
    // Only the last cleartomark is used; none, or one before the binary part, leaves an empty
    // trailer.
    const std::size_t mark = data.rfind("cleartomark");
    if (mark == std::string_view::npos || mark < from)
        return data.size();
    std::size_t pos = mark;
    // Walks back over every '0' and white space character before cleartomark, stopping at from.
    while (pos > from && (data[pos - 1] == '0' || IsPSWhiteSpace(data[pos - 1])))
        --pos;
    return pos;
}

int toInt(const std::string &token, int fallback) { return platform::DecimalOr(token, fallback); }

bool toDouble(const std::string &token, double &value) {
    const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be a number, so "12abc" fails even though it starts with one.
    return r.ec == std::errc() && r.ptr == token.data() + token.size();
}

// The numbers of an array "[ a b c ]" or procedure "{ a b c }" starting at tokens[i].
std::vector<double> numberArray(const std::vector<std::string> &tokens, std::size_t i) {
    std::vector<double> values;
    // Anything but an opening bracket or brace at tokens[i] gives an empty result.
    if (i >= tokens.size() || (tokens[i] != "[" && tokens[i] != "{"))
        return values;
    // Either closer ends the array. A non-number returns an empty vector, so callers' size checks
    // reject the whole array: "[ 0.001 0 0 0.001 0 0 ]" gives six values.
    for (++i; i < tokens.size() && tokens[i] != "]" && tokens[i] != "}"; ++i) {
        double v = 0;
        if (!toDouble(tokens[i], v))
            return {};
        values.push_back(v);
    }
    return values;
}

}  // namespace

// Type 1 state for one run: the machine's operand stack and budget, plus the values other
// subroutines hand back and the flex points.
struct TPDFType1Decoder::Type1State : TCharStringMachine {
    std::vector<double> psStack;  // values that callothersubr hands to pop
    bool flex = false;
    int flexCount = 0;
    // Seven (dx, dy) pairs, one per flex rmoveto, indexed by flexCount.
    double flexPoints[7][2] = {};
};

TPDFType1Decoder::TPDFType1Decoder() = default;

TPDFType1Decoder::~TPDFType1Decoder() = default;

bool TPDFType1Decoder::LoadFontFile(std::string_view data, std::int64_t length1, std::int64_t length2,
                                    std::int64_t length3) {
    // Compared by subtraction: the lengths come from the file and their sum may overflow.
    const auto fits = [&](std::int64_t from, std::int64_t length) {
        // from and from + length are checked without adding them: data size 100, from 60, length
        // 50 fails because 50 > 100 - 60.
        return from >= 0 && length >= 0 && static_cast<std::uint64_t>(from) <= data.size() &&
               static_cast<std::uint64_t>(length) <= data.size() - static_cast<std::uint64_t>(from);
    };
    // The && order checks length1 and length2 before their sum is formed, so that sum is at most
    // the data size.
    const bool exact = length1 > 0 && length2 > 0 && length3 >= 0 && fits(0, length1) && fits(length1, length2) &&
                       fits(length1 + length2, length3);
    // Real files often state wrong lengths, so the parts are found by their content: the clear
    // text ends at "eexec" and white space, the trailer is the run of zeros before cleartomark.
    std::size_t start = std::string_view::npos;
    // Length1 is used only when the text it marks ends with "eexec" after trailing white space;
    // the white space after eexec then lies inside Length1.
    if (length1 > 0 && fits(0, length1)) {
        std::string_view clear = data.substr(0, static_cast<std::size_t>(length1));
        while (!clear.empty() && IsPSWhiteSpace(clear.back()))
            clear.remove_suffix(1);
        if (clear.ends_with("eexec"))
            start = static_cast<std::size_t>(length1);
    }
    if (start == std::string_view::npos)
        start = eexecDataStart(data, 0);
    if (start == std::string_view::npos) {
        // With no eexec the whole data counts as clear text and the private part stays empty.
        clearText_ = data;
        encryptedText_.clear();
        trailerText_.clear();
        return false;
    }
    const std::size_t end = trailerStart(data, start);
    clearText_ = data.substr(0, start);
    encryptedText_ = binaryEexec(data.substr(start, end - start));
    trailerText_ = data.substr(end);
    // The result says only whether the stated lengths were exact, not where the parts were split.
    return exact;
}

bool TPDFType1Decoder::LoadType1Program() {
    // StandardEncoding is the default; an /Encoding array below replaces it.
    GetEncodingGlyphNames(StandardEncoding, encoding_);
    const auto tokens = ParsePSFontProgram(clearText_).tokens;
    bool found = false;
    // i + 1 < size keeps tokens[i + 1] readable in every branch.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "/FontMatrix") {
            // [0.001 0 0 0.001 0 0] becomes {1, 0, 0, 1, 0, 0}. A matrix that is not six numbers,
            // or has m[0] = 0, leaves fontMatrix_ as it was, though the key still counts as found.
            const auto m = numberArray(tokens, i + 1);
            // Glyph outlines are drawn in thousandths of the em; other matrices scale (or slant) them.
            if (m.size() == 6 && m[0] != 0)
                fontMatrix_ = {m[0] * 1000, m[1] * 1000, m[2] * 1000, m[3] * 1000, m[4] * 1000, m[5] * 1000};
            found = true;
        } else if (tokens[i] == "/FontBBox") {
            const auto box = numberArray(tokens, i + 1);
            if (box.size() == 4)
                std::copy(box.begin(), box.end(), fontBBox_.begin());
            found = true;
        } else if (tokens[i] == "/Encoding" && tokens[i + 1] != "/ps:StandardEncoding") {
            // "dup code /name put" entries up to the def that ends the array; the program fills
            // the rest of its array with .notdef.
            encoding_.fill(".notdef");
            // Scans up to the token that ends the array; j + 3 < size keeps the four-token entry
            // readable.
            for (std::size_t j = i + 1; j + 3 < tokens.size() && tokens[j] != "/ps:def" && tokens[j] != "/ps:readonly"; ++j) {
                // Only "dup code /name put" is taken; any other token is stepped over one at a
                // time.
                if (tokens[j] != "/ps:dup" || tokens[j + 2].size() < 2 || tokens[j + 2][0] != '/' || tokens[j + 3] != "/ps:put")
                    continue;
                // A non-number gives -1, which like any code outside 0..255 is ignored: "dup 65 /A
                // put" sets entry 65 to "A".
                const int code = toInt(tokens[j + 1], -1);
                if (code >= 0 && code < 256)
                    encoding_[code] = tokens[j + 2].substr(1);
            }
            found = true;
        }
    }
    // True when any of the three keys appeared.
    return found;
}

bool TPDFType1Decoder::LoadPrivatePart() {
    // The eexec part is decrypted with its four leading bytes discarded before the private part is
    // tokenized.
    const TPSFontProgram program = ParsePSFontProgram(DecryptType1(kEexecKey, 4, encryptedText_));
    const auto &tokens = program.tokens;
    // Reset on each load so a font without /lenIV gets 4; a non-numeric value after /lenIV also
    // gives 4.
    lenIV_ = 4;
    const auto lenIVAt = std::find(tokens.begin(), tokens.end(), "/lenIV");
    if (lenIVAt != tokens.end() && lenIVAt + 1 != tokens.end())
        lenIV_ = toInt(*(lenIVAt + 1), 4);

    // Subroutines go by the number written before them; a font that writes none (or nonsense)
    // gets them numbered in order of appearance.
    subrs_.clear();
    for (std::size_t i = 0; i < program.subrs.size(); ++i) {
        const auto &[written, data] = program.subrs[i];
        // Written 5 goes to slot 5; written -1 at position 2 goes to slot 2. Slots nobody fills
        // stay empty, and GetSubr reports them as missing.
        const std::size_t number = written >= 0 && written < 65536 ? static_cast<std::size_t>(written) : i;
        if (number >= subrs_.size())
            subrs_.resize(number + 1);
        // lenIV is read first because the subroutines are decrypted with it.
        subrs_[number] = DecryptCharString(data);
    }

    const auto charStringsAt = std::find(tokens.begin(), tokens.end(), "/CharStrings");
    // Without /CharStrings the subroutines are kept, but no glyphs are read.
    if (charStringsAt == tokens.end() || charStringsAt == tokens.begin())
        return true;
    ClearGlyphs();
    std::size_t i = static_cast<std::size_t>(charStringsAt - tokens.begin());
    // The count after /CharStrings limits how many glyphs are read; a non-number gives 0, so none
    // are read.
    const int count = i + 1 < tokens.size() ? toInt(tokens[i + 1], 0) : 0;
    for (; static_cast<int>(charStrings_.size()) < count && i + 2 < tokens.size(); ++i) {
        // An entry is "/name length RD data", with tokens[i] the length, so the name is at i - 1
        // and the bytes at i + 2.
        if (tokens[i + 1] != program.words.rd || i == 0 || tokens[i - 1].size() < 2 || tokens[i - 1][0] != '/')
            continue;
        AddGlyph(tokens[i - 1].substr(1), tokens[i + 2]);
        // Together with the loop's ++i this steps past RD and the data. The loop ends once
        // charStrings_ holds count entries or the tokens run out.
        i += 2;
    }
    return true;
}

std::string TPDFType1Decoder::DecryptCharString(std::string_view data) const {
    // lenIV -1 marks charstrings stored in the clear.
    return lenIV_ < 0 ? std::string(data) : DecryptType1(kCharStringKey, lenIV_, data);
}

bool TPDFType1Decoder::GetSubr(int number, std::string &data) const {
    // A number outside the table clears data and gives false; an empty slot gives false too.
    if (number < 0 || static_cast<std::size_t>(number) >= subrs_.size()) {
        data.clear();
        return false;
    }
    data = subrs_[number];
    return !data.empty();
}

bool TPDFType1Decoder::TranslateType1Glyph(const std::string &name) {
    // Cleared first, so a glyph that yields no code leaves an empty command list.
    commands_.Clear();
    std::string data;
    GetCharString(name, data);
    const std::string code = DecryptCharString(data);
    if (code.empty())
        return false;
    Type1State state;
    // The budget is sized from this glyph's code and is spent across every subroutine it calls.
    state.budget = GlyphOperatorBudget(code.size());
    TranslateType1CharString(code, state, 0);
    return true;
}

void TPDFType1Decoder::TranslateType1CharString(std::string_view code, Type1State &s, int depth) {
    // Bounds the recursion through callsubr and seac; deeper calls draw nothing.
    if (depth > kMaxSubrDepth)
        return;
    // The callback returns false to stop running this charstring: return ends a subroutine and
    // hands control back to its caller.
    RunCharString(code, TCharStringType::Type1, s, [&](TCharOp op, TCharStringCursor &) {
        switch (op) {
        case TCharOp::hstem: case TCharOp::vstem: {
            // Operands pop last-first: "y dy hstem" gives d = dy and p = y, which are emitted as
            // {y, dy}.
            const double d = s.pop(), p = s.pop();
            commands_.Add(op == TCharOp::hstem ? TGlyphOp::hstem : TGlyphOp::vstem, {p, d});
            break;
        }
        case TCharOp::vmoveto: case TCharOp::rmoveto: case TCharOp::hmoveto: {
            double dx = 0, dy = 0;
            if (op == TCharOp::vmoveto) {
                dy = s.pop();
            } else if (op == TCharOp::hmoveto) {
                dx = s.pop();
            } else {
                dy = s.pop();
                dx = s.pop();
            }
            // Inside a flex the moves only collect its points.
            if (s.flex && s.flexCount <= 6) {
                s.flexPoints[s.flexCount][0] = dx;
                s.flexPoints[s.flexCount][1] = dy;
            } else {
                commands_.Add(TGlyphOp::rmoveto, {dx, dy});
            }
            break;
        }
        case TCharOp::rlineto: {
            const double dy = s.pop(), dx = s.pop();
            commands_.Add(TGlyphOp::rlineto, {dx, dy});
            break;
        }
        case TCharOp::hlineto: commands_.Add(TGlyphOp::rlineto, {s.pop(), 0}); break;
        case TCharOp::vlineto: commands_.Add(TGlyphOp::rlineto, {0, s.pop()}); break;
        case TCharOp::rrcurveto: {
            double a[6];
            // Filled from a[5] down so the six operands keep their written order.
            for (int i = 5; i >= 0; --i)
                a[i] = s.pop();
            commands_.Add(TGlyphOp::rrcurveto, std::span<const double>(a), TGlyphTag::rr);
            break;
        }
        case TCharOp::closepath: commands_.Add(TGlyphOp::closepath); break;
        case TCharOp::callsubr: {
            std::string subr;
            // A missing subroutine clears subr, so the recursive call runs empty code.
            GetSubr(static_cast<int>(s.pop()), subr);
            TranslateType1CharString(subr, s, depth + 1);
            break;
        }
        case TCharOp::return_: return false;
        case TCharOp::hsbw: {
            // "sbx wx hsbw" pops wx first.
            const double wx = s.pop(), sbx = s.pop();
            commands_.Add(TGlyphOp::hsbw, {sbx, wx});
            break;
        }
        case TCharOp::endchar:
            commands_.Add(TGlyphOp::endchar);
            return false;
        case TCharOp::vhcurveto: {
            // "dy1 dx2 dy2 dx3 vhcurveto" becomes the relative curve {0, dy1, dx2, dy2, dx3, 0}.
            const double dx3 = s.pop(), dy2 = s.pop(), dx2 = s.pop(), dy1 = s.pop();
            commands_.Add(TGlyphOp::rrcurveto, {0, dy1, dx2, dy2, dx3, 0}, TGlyphTag::vh);
            break;
        }
        case TCharOp::hvcurveto: {
            const double dy3 = s.pop(), dy2 = s.pop(), dx2 = s.pop(), dx1 = s.pop();
            commands_.Add(TGlyphOp::rrcurveto, {dx1, 0, dx2, dy2, 0, dy3}, TGlyphTag::hv);
            break;
        }
        case TCharOp::dotsection: commands_.Add(TGlyphOp::dotsection); break;
        case TCharOp::vstem3: commands_.Add(TGlyphOp::vstem3); break;
        case TCharOp::hstem3: commands_.Add(TGlyphOp::hstem3); break;
        case TCharOp::seac: TranslateType1Seac(s, depth); break;
        case TCharOp::sbw: {
            const double wy = s.pop(), wx = s.pop(), sby = s.pop(), sbx = s.pop();
            commands_.Add(TGlyphOp::sbw, {sbx, sby, wx, wy});
            break;
        }
        // Type 1 knows one arithmetic operator.
        case TCharOp::div: s.RunArithmetic(op); break;
        case TCharOp::callothersubr: RunOtherSubr(s); break;
        case TCharOp::pop:
            // The values other subroutines hand back come out most recent first; an empty list
            // gives 0.
            if (s.psStack.empty()) {
                s.push(0);
            } else {
                s.push(s.psStack.back());
                s.psStack.pop_back();
            }
            break;
        case TCharOp::setcurrentpoint: {
            const double y = s.pop(), x = s.pop();
            commands_.Add(TGlyphOp::setcurrentpoint, {x, y});
            break;
        }
        default: break;
        }
        return true;
    });
}

// The other subroutines every Type 1 font carries: flex (0, 1, 2) and hint replacement (3).
void TPDFType1Decoder::RunOtherSubr(Type1State &s) {
    // Operands are "args… argCount other callothersubr", so other is on top. argCount is clamped
    // to the stack size: 5 with three values on the stack gives 3, and a negative count gives 0.
    const int other = static_cast<int>(s.pop());
    const int argCount = std::clamp(static_cast<int>(s.pop()), 0, static_cast<int>(s.stack.size()));
    if (other == 1) {
        s.flex = true;
        // othersubr 1 starts a flex; the next rmoveto fills point 0.
        s.flexCount = 0;
    } else if (other == 2) {
        // othersubr 2 follows each flex rmoveto and moves on to the next slot.
        ++s.flexCount;
    } else if (other == 0) {
        // othersubr 0 ends the flex from "height endX endY 3 0". The flex command is emitted only
        // when exactly seven points were collected.
        const double endY = s.pop(), endX = s.pop();
        s.pop();  // flex height: curves are always drawn as curves
        if (s.flexCount == 7) {
            double values[14];
            for (int i = 0; i < 7; ++i)
                values[2 * i] = s.flexPoints[i][0], values[2 * i + 1] = s.flexPoints[i][1];
            commands_.Add(TGlyphOp::flex, std::span<const double>(values));
        }
        s.flex = false;
        s.flexCount = 0;
        // Pushed Y then X so the two pops that follow give X, then Y. For end (120, 40) the list
        // is [40, 120], and the pops return 120 then 40.
        s.psStack.push_back(endY);
        s.psStack.push_back(endX);
    } else if (other == 3) {
        // Hint replacement: the following pop and callsubr call subroutine 3.
        s.psStack.push_back(3);
    } else {
        // Other subroutines hand their arguments back unchanged, in the order that the following
        // pops expect.
        for (int i = 0; i < argCount; ++i)
            s.psStack.push_back(s.pop());
    }
}

void TPDFType1Decoder::TranslateType1Seac(Type1State &s, int depth) {
    // "asb adx ady bchar achar seac": achar is on top.
    const int achar = static_cast<int>(s.pop()), bchar = static_cast<int>(s.pop());
    const double ady = s.pop(), adx = s.pop(), asb = s.pop();
    // The codes are looked up in the standard encoding, not the font's own.
    const std::string_view baseName = StandardEncodingName(bchar), accentName = StandardEncodingName(achar);
    // Unknown codes or the depth limit leave the composite undrawn, with its operands already
    // consumed.
    if (baseName.empty() || accentName.empty() || depth >= kMaxSubrDepth)
        return;
    std::string base, accent;
    GetCharString(std::string(baseName), base);
    GetCharString(std::string(accentName), accent);
    // Each component runs in a fresh state, but the budget is threaded through: the base gets what
    // the caller had left, the accent gets what the base left, and the rest returns to the caller.
    Type1State baseState;
    baseState.budget = s.budget;
    TranslateType1CharString(DecryptCharString(base), baseState, depth + 1);
    // Placed between the two outlines so that the accent's commands can be offset by asb, adx and
    // ady.
    commands_.Add(TGlyphOp::seac, {asb, adx, ady});
    Type1State accentState;
    accentState.budget = baseState.budget;
    TranslateType1CharString(DecryptCharString(accent), accentState, depth + 1);
    s.budget = accentState.budget;
}

}  // namespace pdf
