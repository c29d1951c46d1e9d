// Large streams read without their data: a page's text needs a picture's dictionary (what it is,
// where it goes) and never its bytes, which are most of a scanned or illustrated file. Such an
// object is parsed from its first bytes and its data stay in the file until asked for. Only an
// object whose reading from the whole text is known in advance takes this road: the checks below
// are the whole-text road's (ReadObjectText, FindStreamDataIn) where they decide nothing but
// "Length is right", so the stream is the same either way; anything else is read whole.
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/reader/file_source.h"
#include "pdf/objects/parser.h"

#include <algorithm>

namespace pdf {

namespace {

// Objects shorter than this are read whole: one read costs less than three.
constexpr std::int64_t kLeaveDataFrom = 64 * 1024;
// What is read of such an object first: its header, dictionary and "stream".
constexpr std::int64_t kHeadBytes = 4096;
// What is read after its data: the blanks, "endstream" and "endobj".
constexpr std::int64_t kTailBytes = 256;

bool onlyBlanks(std::string_view text) { return std::all_of(text.begin(), text.end(), IsPDFWhiteSpace); }

}  // namespace

TPDFObject *TSmartPDFReader::LoadLeavingData(std::int32_t objNum, TPDFStructure &target) {
    // An encrypted file's objects are decrypted as they load, which reads every byte anyway.
    if (encrypted_ || onLoad_)
        return nullptr;
    IndexObjectStreams(objNum);
    if (objNum < 1 || objNum >= static_cast<std::int32_t>(table_.size()))
        return nullptr;
    const XrefEntry entry = table_[static_cast<std::size_t>(objNum)];
    if (entry.objNum != objNum || entry.kind != 'n' || entry.offset < 0 || entry.offset >= fileSize_)
        return nullptr;
    // The whole text runs from the offset to the next one (or the file's end).
    const std::int64_t textEnd = std::min(fileSize_, entry.offset + PlainObjectExtent(objNum));
    if (textEnd - entry.offset < kLeaveDataFrom || !HeaderAt(entry.offset, objNum))
        return nullptr;
    const std::string head = ReadAt(entry.offset, kHeadBytes);
    const std::size_t obj = head.find("obj");
    if (obj == std::string::npos)
        return nullptr;
    // The text after "obj", as the whole-text road has it.
    const std::string_view text = std::string_view(head).substr(obj + 3);
    const std::int64_t textAt = entry.offset + static_cast<std::int64_t>(obj) + 3;
    const std::size_t keyword = text.find("stream");
    if (keyword == std::string_view::npos || keyword + 8 > text.size())
        return nullptr;
    std::size_t start = 0;
    if (text[keyword + 6] == '\n')
        start = keyword + 7;
    else if (text[keyword + 6] == '\r')
        start = text[keyword + 7] == '\n' ? keyword + 8 : keyword + 7;
    else
        return nullptr;
    // The dictionary must end before "stream" with only blanks between, so that the first bytes
    // parse as the whole text does.
    std::size_t parsedTo = 0;
    TPDFObject *parsed = nullptr;
    try {
        parsed = target.ParseObject(text, parsedTo);
    } catch (const std::exception &) {
        return nullptr;
    }
    auto *dict = pdf_cast<TPDFDictionary>(parsed);
    const auto giveUp = [&target, parsed]() -> TPDFObject * {
        target.ReleaseObject(parsed);
        return nullptr;
    };
    if (!dict || parsedTo > keyword || !onlyBlanks(text.substr(parsedTo, keyword - parsedTo)))
        return giveUp();
    const auto *length = pdf_cast<TPDFNumeric>(Resolve(dict->GetValue("Length")));
    const std::int64_t available = textEnd - textAt - static_cast<std::int64_t>(start);
    const std::int64_t wanted = length ? std::max<std::int64_t>(0, length->AsInteger()) : -1;
    if (wanted < 0 || wanted > available)
        return giveUp();
    // Length is right when "endstream" follows the data (blanks between); the object is where the
    // table says when "endobj" follows, inside its text.
    const std::int64_t dataAt = textAt + static_cast<std::int64_t>(start);
    const std::string tail = ReadAt(dataAt + wanted, std::min(kTailBytes, available - wanted));
    std::size_t at = 0;
    while (at < tail.size() && IsPDFWhiteSpace(tail[at]))
        ++at;
    if (tail.compare(at, 9, "endstream") != 0 || tail.find("endobj", at + 9) == std::string::npos)
        return giveUp();
    objectBytesParsed_ += parsedTo;
    TPDFStream *stream = target.NewStream(std::string());
    stream->SetDictionary(*dict);
    stream->LeaveDataIn(source_, dataAt, static_cast<std::size_t>(wanted));
    return stream;
}

}  // namespace pdf
