#pragma once

// Small synthetic font programs for decoder tests: charstring bytes, Type 1 programs and CFF
// fonts built from parts the test chooses.

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

// Charstring bytes: numbers in the Type 1 (type = 1) or Type 2 (type = 2) encoding and operators.
class CharString {
public:
    explicit CharString(int type = 1) : type_(type) {}
    CharString &n(int v);
    CharString &op(int code);
    CharString &esc(int code);  // 12 code
    CharString &raw(const std::string &bytes);
    const std::string &bytes() const { return bytes_; }

private:
    int type_;
    std::string bytes_;
};

std::string EncryptType1(std::uint16_t key, const std::string &plain, int randomBytes);

struct Type1Glyph {
    std::string name;
    std::string charString;  // plain
};

struct Type1Options {
    std::string rd = "RD", nd = "ND", np = "NP";
    int lenIV = 4;               // -1 stores charstrings in the clear
    bool writeLenIV = false;
    int charStringsCount = -1;   // the count written after /CharStrings; -1 = the glyph count
    std::string encoding = "StandardEncoding";  // or the text of "dup code /name put" entries
    std::string fontMatrix = "[0.001 0 0 0.001 0 0]";
    std::vector<std::pair<int, std::string>> subrs;  // written number, plain bytes
    std::vector<Type1Glyph> glyphs;
};

// The clear text (ending with "eexec\r") and the binary eexec part of a Type 1 program.
struct Type1Program {
    std::string clear, encrypted;
    std::string whole() const { return clear + encrypted; }
};
Type1Program BuildType1(const Type1Options &options);

struct CFFGlyph {
    int sid = 0;  // or CID for CID-keyed fonts
    std::string charString;
    int fd = 0;
};

struct CFFOptions {
    std::vector<CFFGlyph> glyphs;  // GID 0 first
    std::vector<std::string> localSubrs, globalSubrs;
    std::vector<std::string> strings;  // String INDEX (SIDs from 391)
    double fontMatrixScale = 0;        // 0 writes no FontMatrix
    double fontMatrixSkew = 0;         // its third element (a slant), with a scale
    std::vector<int> encodingCodes;    // a format 0 encoding: the codes of GID 1 and up; empty = standard
    int charsetFormat = 0;             // 0, 1 or 2
    bool cid = false;
    int fdCount = 1;                   // CID-keyed: font dicts, each with localSubrs
};
std::string BuildCFF(const CFFOptions &options);

// A minimal OpenType wrapper whose only table is "CFF ".
std::string WrapOpenType(const std::string &cff);

}  // namespace fonttest
