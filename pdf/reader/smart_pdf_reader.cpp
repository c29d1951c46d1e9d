#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/reader/file_source.h"
#include "pdf/reader/xref_scan.h"
#include "pdf/objects/parser.h"

#include "pdf/base/byte_reader.h"
#include "pdf/base/warnings.h"
#include "platform/ascii.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"

#include <algorithm>
#include <charconv>

namespace pdf {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// A Prev chain longer than this is damage (or a loop through ever new offsets).
constexpr int kMaxSections = 4096;

// The decimal number of a run of digits, def when the text is no number (as StrToIntDef).
std::int64_t toInt(std::string_view text, std::int64_t def) {
    return platform::DecimalOr(text.substr(std::min(text.find_first_not_of(' '), text.size())), def);
}

// The leading run of "0123456789." when it reads as a number.
bool versionFrom(std::string_view text, std::string &version) {
    std::size_t n = 0;
    while (n < text.size() && (platform::IsAsciiDigit(text[n]) || text[n] == '.'))
        ++n;
    const std::string_view run = text.substr(0, n);
    if (run.empty())
        return false;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec != std::errc() || ptr != run.data() + run.size())
        return false;
    version = std::string(run);
    return true;
}

const TPDFNumeric *number(const TPDFObject *obj) { return pdf_cast<TPDFNumeric>(obj); }

// Whether count entries of 20 bytes each read "oooooooooo ggggg k": ten digits, five digits and
// the kind in their places.
bool WellFormedEntries(std::string_view entries, std::int64_t count) {
    if (static_cast<std::int64_t>(entries.size()) < count * 20)
        return false;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::string_view e = entries.substr(static_cast<std::size_t>(k * 20), 20);
        const auto digits = [&](std::size_t from, std::size_t n) {
            return std::all_of(e.begin() + static_cast<std::ptrdiff_t>(from), e.begin() + static_cast<std::ptrdiff_t>(from + n),
                               [](char c) { return platform::IsAsciiDigit(c); });
        };
        if (!digits(0, 10) || e[10] != ' ' || !digits(11, 5) || e[16] != ' ' || (e[17] != 'n' && e[17] != 'f'))
            return false;
    }
    return true;
}

// A byte-at-a-time cursor over the stream for the subsection headers of a classic table.
class FileCursor {
public:
    FileCursor(TPDFFileSource &file, std::int64_t size, std::int64_t pos) : file_(file), size_(size), pos_(pos) {}
    std::int64_t pos() const { return pos_; }
    // The byte at the cursor, -1 at the end.
    int peek() {
        if (pos_ >= size_)
            return -1;
        if (pos_ < bufStart_ || pos_ >= bufStart_ + static_cast<std::int64_t>(buf_.size())) {
            buf_ = file_.ReadData(pos_, static_cast<std::size_t>(std::min<std::int64_t>(4096, size_ - pos_)));
            bufStart_ = pos_;
            if (buf_.empty())
                return -1;
        }
        return static_cast<unsigned char>(buf_[static_cast<std::size_t>(pos_ - bufStart_)]);
    }
    void advance(std::int64_t n = 1) { pos_ += n; }

private:
    TPDFFileSource &file_;
    std::int64_t size_;
    std::int64_t pos_;
    std::string buf_;
    std::int64_t bufStart_ = 0;
};

}  // namespace

TSmartPDFReader::TSmartPDFReader(platform::TStream &stream, bool namedPdf, KeepGoing keepGoing)
    : stream_(stream), keepGoing_(std::move(keepGoing)) {
    fileSize_ = stream_.Size();
    source_ = std::make_shared<TPDFFileSource>(stream_, fileSize_);
    bool rootListed = false;
    // A damaged or missing header is forgiven in a file named as a PDF, or in one whose end holds
    // a readable cross-reference chain; anything else stays "not a PDF", so that text and other
    // files keep their previews.
    const bool header = CheckHeader();
    if (!header && !namedPdf && !TryChain(0, rootListed)) {
        status_ = stNotPDF;
        return;
    }
    if (!header)
        Warn("no usable %PDF- header; read as a PDF all the same");
    const std::string head = ReadAt(0, 1024);
    const std::size_t marker = head.find("%PDF-") != npos ? head.find("%PDF-") : head.find("%PDF");
    headerPos_ = marker == npos ? 0 : static_cast<std::int64_t>(marker);
    const auto chain = [&](std::int64_t shift) { return TryChain(shift, rootListed) && rootListed; };
    // The chain as written, then moved by the bytes before the header, then the table rebuilt from
    // the file; a chain whose Root is not in its table is still better than nothing, unless the
    // scan was stopped (the reader's budget is spent: nothing more is read).
    if (chain(0) || (headerPos_ > 0 && chain(headerPos_)) || Repair() || (!scanStopped_ && TryChain(0, rootListed)))
        newestTrailer_ = trailers_.front();
    else
        status_ = header ? stNoXref : stNotPDF;
    encrypted_ = newestTrailer_ && newestTrailer_->GetValue("Encrypt");
    opened_ = true;
}

TSmartPDFReader::~TSmartPDFReader() { source_->Close(); }

std::string TSmartPDFReader::ReadAt(std::int64_t offset, std::int64_t count) {
    return count > 0 ? source_->ReadData(offset, static_cast<std::size_t>(count)) : std::string();
}

bool TSmartPDFReader::CheckHeader() {
    const std::string head = ReadAt(0, 1024);
    const std::size_t pdf = head.find("%PDF-");
    const std::size_t ps = head.find("%!PS-Adobe-");
    if (pdf == npos && ps == npos)
        return false;
    bool ok = false;
    const std::string_view view(head);
    if (pdf != npos)
        ok = versionFrom(view.substr(pdf + 5, 10), version_);
    if (ps != npos) {
        const std::string_view after = view.substr(ps + 11, 20);
        const std::size_t marker = after.find("PDF-");
        if (marker != npos && versionFrom(after.substr(marker + 4, 10), version_))
            ok = true;
    }
    return ok;
}

bool TSmartPDFReader::LocateStartXref(std::int32_t &offset) {
    const std::int64_t windowStart = fileSize_ > 2048 ? fileSize_ - 2048 : 1;
    const std::string window = ReadAt(windowStart, fileSize_ > 2048 ? 2048 : fileSize_ - 1);
    const std::int64_t len = static_cast<std::int64_t>(window.size());
    // Positions are 0-based here; the marker may be followed by at most 1020 bytes.
    const std::int64_t lowest = std::max<std::int64_t>(0, len - 1025);
    std::int64_t eof = -1;
    for (std::int64_t s = len - 5; s >= lowest; --s)
        if (window.compare(static_cast<std::size_t>(s), 5, "%%EOF") == 0) {
            eof = s;
            break;
        }
    if (eof < 0)
        return false;
    std::int64_t i = eof - 1;
    while (i > lowest && i > 0 && !platform::IsAsciiDigit(window[static_cast<std::size_t>(i)]))
        --i;
    if (i < 0 || !platform::IsAsciiDigit(window[static_cast<std::size_t>(i)]))
        return false;
    const std::int64_t end = i;
    while (i > lowest && i > 0 && platform::IsAsciiDigit(window[static_cast<std::size_t>(i - 1)]))
        --i;
    const std::int64_t value = toInt(std::string_view(window).substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i + 1)), 0);
    const std::size_t keyword = std::string_view(window).substr(0, static_cast<std::size_t>(i)).rfind("startxref");
    if (keyword == npos || value <= 0 || value > INT32_MAX)
        return false;
    offset = static_cast<std::int32_t>(value);
    return true;
}

bool TSmartPDFReader::ReadChain() {
    std::int32_t start = 0;
    if (!LocateStartXref(start))
        return false;
    startXref_ = start;
    std::set<std::int64_t> seen;
    std::int64_t offset = start + shift_;
    bool ok = true;
    // Prev is followed iteratively; an offset read before ends the chain (a loop in a damaged file).
    while (offset > 0) {
        if (!seen.insert(offset).second || static_cast<int>(seen.size()) > kMaxSections) {
            Warn("cross-reference chain returns to a section read before; the rest is ignored", offset);
            break;
        }
        std::int64_t next = 0;
        if (!ReadSection(offset, next)) {
            Warn("cross-reference section unreadable; it and older sections are ignored", offset);
            ok = false;
            break;
        }
        ++section_;
        sections_.push_back(offset - shift_);
        offset = next > 0 ? next + shift_ : 0;
    }
    offsets_.Sort();
    return ok;
}

std::int64_t TSmartPDFReader::DenseBound() const {
    // No real file holds more objects than bytes; numbers beyond that take memory one by one.
    return std::min<std::int64_t>(kMaxObjectNumber, std::max<std::int64_t>(fileSize_, 65536)) + 1;
}

TSmartPDFReader::XrefTableType TSmartPDFReader::NewTable() const { return XrefTableType(DenseBound(), XrefEntry{}); }

bool TSmartPDFReader::GrowTable(std::int64_t first, std::int64_t count) {
    // Object numbers beyond the PDF limit are damage. The caller has checked that the file holds
    // the entries named, so the table's memory stays bounded by what the file holds.
    const std::int64_t limit = std::int64_t{kMaxObjectNumber} + 1;
    // Compared by subtraction: first + count may overflow for numbers read from the file.
    if (first < 0 || count <= 0 || count > limit || first > limit - count) {
        Warn("cross-reference subsection " + std::to_string(first) + " " + std::to_string(count) +
             " beyond the format's object numbers dropped");
        return false;
    }
    table_.Extend(first + count);
    return true;
}

void TSmartPDFReader::Store(std::int32_t objNum, std::int32_t offset, std::int32_t generation, char kind,
                            bool replaceFree) {
    XrefEntry *at = objNum > 0 ? table_.Slot(objNum) : nullptr;
    if (!at)
        return;
    XrefEntry &slot = *at;
    const bool filled = slot.objNum == objNum;
    // A newer section (read first) wins; the cross-reference stream of a hybrid section may fill
    // what that same section's table marked free.
    if (filled && !(replaceFree && slot.kind == 'f' && slot.section == section_))
        return;
    slot = XrefEntry{objNum, offset, generation, kind, section_};
}

bool TSmartPDFReader::ReadSection(std::int64_t offset, std::int64_t &next) {
    if (offset <= INT32_MAX)
        offsets_.Add(static_cast<std::int32_t>(offset));
    const std::int64_t windowStart = std::max<std::int64_t>(0, offset - 10);
    const std::string window = ReadAt(windowStart, 30);
    std::size_t xref = window.find("xref");
    const std::size_t txref = window.find("txref");
    const std::size_t dict = window.find("<<");
    if (txref != npos && txref < xref && dict == npos)
        xref = window.find("xref", txref + 5);
    const bool classic = xref != npos && (dict == npos || dict < xref || window.find("xref\n0 0") != npos);
    if (classic)
        return ReadClassicSection(windowStart, xref, next);
    if (dict == npos)
        return false;
    return ReadXrefStreamSection(windowStart + static_cast<std::int64_t>(dict), next, false);
}

bool TSmartPDFReader::ReadClassicSection(std::int64_t windowStart, std::size_t xrefPos,
                                         std::int64_t &next) {
    FileCursor cur(*source_, fileSize_, windowStart + static_cast<std::int64_t>(xrefPos) + 4);
    for (;;) {
        const std::string peek = ReadAt(cur.pos(), 20);
        if (peek.substr(0, 3).find('%') != npos || peek.find("trailer") != npos)
            break;
        const auto skipNonDigits = [&] {
            while (cur.peek() >= 0 && !platform::IsAsciiDigit(static_cast<char>(cur.peek())))
                cur.advance();
        };
        const auto takeDigits = [&] {
            std::string run;
            while (cur.peek() >= 0 && platform::IsAsciiDigit(static_cast<char>(cur.peek())) && run.size() < 20) {
                run += static_cast<char>(cur.peek());
                cur.advance();
            }
            return run;
        };
        skipNonDigits();
        const std::int64_t first = toInt(takeDigits(), -1);
        skipNonDigits();
        const std::int64_t count = toInt(takeDigits(), 0);
        while (cur.peek() >= 0 && !platform::IsAsciiDigit(static_cast<char>(cur.peek())) && cur.peek() != '-')
            cur.advance();
        if (first < 0 || count <= 0)
            break;
        // A count that the rest of the file cannot hold is damage, not a reason to allocate.
        if (count > (fileSize_ - cur.pos()) / 20 || !GrowTable(first, count))
            break;
        const std::string entries = ReadAt(cur.pos(), count * 20);
        const auto store = [&](std::int64_t k, std::int64_t offset, std::int64_t gen, char kind) {
            const std::int64_t off = offset + (kind == 'n' ? shift_ : 0);
            if (kind == 'n' && off >= 0 && off <= INT32_MAX)
                offsets_.Add(static_cast<std::int32_t>(off));
            Store(static_cast<std::int32_t>(first + k), static_cast<std::int32_t>(std::clamp<std::int64_t>(off, INT32_MIN, INT32_MAX)),
                  static_cast<std::int32_t>(std::clamp<std::int64_t>(gen, 0, INT32_MAX)), kind, false);
        };
        if (WellFormedEntries(entries, count)) {
            for (std::int64_t k = 0; k < count; ++k) {
                const std::string_view e = std::string_view(entries).substr(static_cast<std::size_t>(k * 20), 20);
                store(k, toInt(e.substr(0, 10), 0), toInt(e.substr(11, 5), 0), e[17]);
            }
            cur.advance(count * 20);
            continue;
        }
        // Entries of another length (one or three line-end bytes, no leading zeros): read as
        // "offset generation kind" one after another, up to the first that is none.
        Warn("cross-reference entries not of 20 bytes; read one by one", cur.pos());
        for (std::int64_t k = 0; k < count; ++k) {
            std::int64_t values[2] = {0, 0};
            bool ok = true;
            for (std::int64_t &value : values) {
                while (cur.peek() == ' ' || cur.peek() == '\r' || cur.peek() == '\n' || cur.peek() == '\t')
                    cur.advance();
                int digits = 0;
                for (; cur.peek() >= 0 && platform::IsAsciiDigit(static_cast<char>(cur.peek())) && digits < 10; ++digits) {
                    value = value * 10 + (cur.peek() - '0');
                    cur.advance();
                }
                ok = ok && digits > 0;
            }
            while (cur.peek() == ' ')
                cur.advance();
            const int kind = cur.peek();
            if (!ok || (kind != 'n' && kind != 'f'))
                break;
            cur.advance();
            store(k, values[0], values[1], static_cast<char>(kind));
        }
    }
    // Forward to "trailer"; the end of the file ends the search and the section fails.
    std::int64_t pos = cur.pos();
    std::int64_t found = -1;
    while (pos < fileSize_) {
        const std::string chunk = ReadAt(pos, 4096 + 7);
        const std::size_t at = chunk.find("trailer");
        if (at != npos) {
            found = pos + static_cast<std::int64_t>(at);
            break;
        }
        pos += 4096;
    }
    if (found < 0)
        return false;
    TPDFDictionary *trailer = ReadDictionaryAt(found, 0);
    if (!trailer)
        return false;
    trailers_.push_back(trailer);
    // A hybrid file keeps the objects of its object streams in the cross-reference stream named by
    // XRefStm; they belong to this same section.
    if (const TPDFNumeric *stm = number(trailer->GetValue("XRefStm")); stm && stm->GetValue() > 0) {
        const std::int64_t at = stm->AsInteger() + shift_;
        const std::string head = ReadAt(at, 40);
        const std::size_t d = head.find("<<");
        std::int64_t ignored = 0;
        if (d != npos)
            ReadXrefStreamSection(at + static_cast<std::int64_t>(d), ignored, true);
    }
    const TPDFNumeric *prev = number(trailer->GetValue("Prev"));
    next = prev ? prev->AsInteger() : 0;
    return true;
}

bool TSmartPDFReader::ReadXrefStreamSection(std::int64_t dictOffset, std::int64_t &next, bool hybrid) {
    std::string text = ReadAt(dictOffset, 1024);
    auto *dict = pdf_cast<TPDFDictionary>(own_.ParseObject(text));
    if (!dict || dict->GetTypeName() != "XRef")
        return false;
    if (!hybrid)
        trailers_.push_back(dict);
    const TPDFNumeric *size = number(dict->GetValue("Size"));
    if (!size)
        return false;
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    if (auto *index = pdf_cast<TPDFArray>(dict->GetValue("Index"))) {
        for (int i = 0; i + 1 < index->GetCount(); i += 2) {
            const TPDFNumeric *a = number(index->GetItem(i));
            const TPDFNumeric *b = number(index->GetItem(i + 1));
            pairs.emplace_back(a ? a->AsInteger() : 0, b ? b->AsInteger() : 0);
        }
    } else {
        pairs.emplace_back(0, size->AsInteger());
    }
    const TPDFNumeric *prev = number(dict->GetValue("Prev"));
    next = prev ? prev->AsInteger() : 0;

    auto *w = pdf_cast<TPDFArray>(dict->GetValue("W"));
    if (!w || w->GetCount() < 3)
        return true;
    int widths[3];
    for (int i = 0; i < 3; ++i) {
        const TPDFNumeric *n = number(w->GetItem(i));
        widths[i] = n ? static_cast<int>(std::clamp<std::int64_t>(n->AsInteger(), 0, 64)) : 0;
    }
    // Blank every ">>" before the first "stream" together with what precedes it.
    for (;;) {
        const std::size_t s = text.find("stream");
        const std::size_t g = text.find(">>");
        if (s == npos || g == npos || g > s)
            break;
        std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(g + 2), ' ');
    }
    const std::size_t s = text.find("stream");
    if (s == npos)
        return true;
    std::size_t dataStart = s + 6;
    if (dataStart < text.size() && text[dataStart] == '\n')
        dataStart = s + 7;
    else if (dataStart < text.size() && text[dataStart] == '\r')
        dataStart = s + 8;
    std::int64_t length = static_cast<std::int64_t>(text.size());
    if (const TPDFNumeric *len = number(dict->GetValue("Length")))
        length = std::max<std::int64_t>(0, len->AsInteger());
    TPDFStream *stream = own_.NewStream(ReadAt(dictOffset + static_cast<std::int64_t>(dataStart), length));
    stream->SetDictionary(*dict);
    const std::string data = stream->GetDecodedData();

    const std::size_t entrySize = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);
    ByteReader in(data);
    const auto field = [&](int width) -> std::int64_t {
        if (width < 1 || width > 4)
            return 0;
        std::int64_t v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | in.u8();
        return v;
    };
    for (const auto &[first, requested] : pairs) {
        if (entrySize == 0)
            break;
        // Data too short for the entries named (a damaged or undecodable stream) fail the section,
        // so that the table is rebuilt from the file instead of missing objects.
        if (requested > static_cast<std::int64_t>(in.remaining() / entrySize)) {
            Warn("cross-reference stream holds fewer entries than it names");
            return false;
        }
        const std::int64_t count = requested;
        if (!GrowTable(first, count))
            continue;
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t type = widths[0] == 0 ? 1 : field(widths[0]);
            std::int64_t f2 = field(widths[1]);
            const std::int64_t f3 = field(widths[2]);
            const auto objNum = static_cast<std::int32_t>(first + k);
            const auto clamp32 = [](std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); };
            switch (type) {
            case 0:
                Store(objNum, clamp32(f2), clamp32(f3), 'f', hybrid);
                break;
            case 1:
                f2 += shift_;
                if (f2 <= INT32_MAX)
                    offsets_.Add(static_cast<std::int32_t>(f2));
                Store(objNum, clamp32(f2), clamp32(f3), 'n', hybrid);
                break;
            case 2:
                Store(objNum, clamp32(f2), clamp32(f3), 'c', hybrid);
                break;
            default:
                break;
            }
        }
    }
    return true;
}

TPDFDictionary *TSmartPDFReader::ReadDictionaryAt(std::int64_t offset, int window) {
    if (window <= 0)
        window = 2048;
    const std::string bytes = ReadAt(offset, window);
    const std::size_t open = bytes.find("<<");
    if (open == npos || bytes.find(">>") == npos)
        return nullptr;
    // Up to the last ">>" that is followed by at least one more byte of the window.
    std::string_view text = std::string_view(bytes).substr(open);
    text.remove_suffix(1);
    const std::size_t close = text.rfind(">>");
    if (close == npos)
        return nullptr;
    text = text.substr(0, close + 2);
    if (!text.starts_with("<<"))
        return nullptr;
    return pdf_cast<TPDFDictionary>(own_.ParseObject(text));
}

std::vector<std::int32_t> TSmartPDFReader::ObjectNumbers(std::size_t max) const {
    std::vector<std::int32_t> numbers;
    table_.ForEach([&](std::int32_t n, const XrefEntry &entry) {
        if (n > 0 && entry.objNum == n && entry.kind != 'f' && numbers.size() < max)
            numbers.push_back(n);
    });
    return numbers;
}

bool TSmartPDFReader::IsCompressedObject(std::int32_t objNum) {
    IndexObjectStreams(objNum);
    return objNum >= 0 && table_[static_cast<std::size_t>(objNum)].kind == 'c';
}

std::int64_t TSmartPDFReader::ObjectOffset(std::int32_t objNum) const {
    if (objNum < 1)
        return -1;
    const XrefEntry &entry = table_[static_cast<std::size_t>(objNum)];
    return entry.objNum == objNum && entry.kind == 'n' ? entry.offset : -1;
}

std::int64_t TSmartPDFReader::PlainObjectExtent(std::int32_t objNum) const {
    const std::int64_t offset = ObjectOffset(objNum);
    if (offset < 0 || offset >= fileSize_)
        return -1;
    const std::int64_t end = offsets_.NextAbove(static_cast<std::int32_t>(offset));
    return end > offset ? end - offset : fileSize_ - offset;
}

std::string TSmartPDFReader::ReadObjectText(std::int32_t objNum) {
    IndexObjectStreams(objNum);
    if (objNum < 1 || objNum >= static_cast<std::int32_t>(table_.size()))
        return {};
    XrefEntry entry = table_[static_cast<std::size_t>(objNum)];
    std::string text;  // from the offset up to the next one
    const auto readPlain = [&] {
        const std::int64_t end = offsets_.NextAbove(entry.offset);
        text = ReadAt(entry.offset, end > entry.offset ? end - entry.offset : fileSize_ - entry.offset);
    };
    // An object missing at its offset means the table cannot be trusted: rebuild it once from the
    // file, then read the object where the file really holds it. So does an object cut short by
    // an offset that starts nothing (an entry pointing into the middle of an object), and an object
    // stream that is none (or cannot be read): the scan finds the object where the file holds it,
    // plainly or in a real object stream.
    const auto misplaced = [&] {
        if (entry.kind == 'n') {
            if (!HeaderAt(entry.offset, objNum))
                return true;
            readPlain();
            const std::int64_t end = entry.offset + static_cast<std::int64_t>(text.size());
            return end < fileSize_ && text.find("endobj") == npos && !BoundaryAt(end);
        }
        const ObjectStream *os = entry.kind == 'c' ? DecodedObjectStream(entry.offset) : nullptr;
        return entry.kind == 'c' && (!os || os->pairs.empty());
    };
    if (entry.objNum == objNum && !repairTried_ && misplaced() && Repair()) {
        IndexObjectStreams(objNum);
        if (objNum >= static_cast<std::int32_t>(table_.size()))
            return {};
        entry = table_[static_cast<std::size_t>(objNum)];
        text.clear();
    }
    if (entry.objNum != objNum)
        return {};
    if (entry.kind == 'c')
        return ReadCompressedText(entry, objNum);
    if (entry.kind != 'n' || entry.offset < 0 || entry.offset >= fileSize_)
        return {};
    if (text.empty())
        readPlain();
    const std::size_t obj = text.find("obj");
    if (obj == npos) {
        Warn("no object at its cross-reference offset; dropped");
        return {};
    }
    text.erase(0, obj + 3);
    return text;
}

bool FindStreamDataIn(std::string_view text, std::size_t &start, std::size_t &length, TPDFResolver &resolveLength,
                      bool checkEnd) {
    const std::size_t s = text.find("stream");
    if (s == npos || (!checkEnd && text.find("endstream") == npos))
        return false;
    const std::size_t after = s + 6;
    if (after >= text.size())
        return false;
    if (text[after] == '\r')
        start = (after + 1 < text.size() && text[after + 1] == '\n') ? s + 8 : s + 7;
    else if (text[after] == '\n')
        start = s + 7;
    else
        return false;
    TPDFStructure temp;
    auto *dict = pdf_cast<TPDFDictionary>(temp.ParseObject(text));
    if (!dict)
        return false;
    start = std::min(start, text.size());
    const std::size_t available = text.size() - start;
    const TPDFNumeric *n = number(resolveLength.Resolve(dict->GetValue("Length")));
    if (!checkEnd) {
        if (!n) {
            Warn("stream without a usable Length; its data dropped");
            return false;
        }
        // The data never reach past the object's text, whatever Length claims.
        const std::int64_t want = std::max<std::int64_t>(0, n->AsInteger());
        if (want > static_cast<std::int64_t>(available))
            Warn("stream Length " + std::to_string(want) + " passes the end of the object; cut to " +
                 std::to_string(available) + " bytes");
        length = static_cast<std::size_t>(std::min(want, static_cast<std::int64_t>(available)));
        return true;
    }
    const std::int64_t wanted = n ? std::max<std::int64_t>(0, n->AsInteger()) : -1;
    // The data end before "endstream"; a stream without it ends before "endobj", or with the text.
    std::size_t end = text.find("endstream", start);
    std::string_view keyword = "endstream";
    if (end == npos) {
        end = text.find("endobj", start);
        keyword = "endobj";
    }
    if (wanted >= 0 && wanted <= static_cast<std::int64_t>(available)) {
        // A Length that ends at the keyword (blanks between) is right; with no keyword at all
        // there is nothing to judge it by.
        std::size_t at = start + static_cast<std::size_t>(wanted);
        while (at < text.size() && IsPDFWhiteSpace(text[at]))
            ++at;
        if (end == npos || text.compare(at, keyword.size(), keyword) == 0) {
            length = static_cast<std::size_t>(wanted);
            return true;
        }
    }
    if (end == npos)
        end = text.size();
    // Before "endobj" no line end belongs to the data.
    while (keyword == "endobj" && end > start && IsPDFWhiteSpace(text[end - 1]))
        --end;
    if (end > start && text[end - 1] == '\n')
        --end;
    if (end > start && text[end - 1] == '\r')
        --end;
    const std::string taken = std::to_string(end - start) + " bytes up to endstream taken";
    if (!n)
        Warn("stream without a usable Length; " + taken);
    else if (wanted > static_cast<std::int64_t>(available))
        Warn("stream Length " + std::to_string(wanted) + " passes the end of the object; " + taken);
    else
        Warn("stream Length " + std::to_string(wanted) + " does not end at endstream; " + taken);
    length = end - start;
    return true;
}

bool TSmartPDFReader::FindStreamData(std::string_view text, std::size_t &start, std::size_t &length) {
    return FindStreamDataIn(text, start, length, *this, true);
}

TPDFObject *TSmartPDFReader::LoadObject(std::int32_t objNum, TPDFStructure *structure, bool leaveData) {
    if (!loading_.insert(objNum).second)
        return nullptr;
    const platform::ScopeExit done([this, objNum] { loading_.erase(objNum); });

    TPDFStructure &target = structure ? *structure : own_;
    const TWarningObject warnAbout(objNum, ObjectOffset(objNum));
    if (leaveData)
        if (TPDFObject *stream = LoadLeavingData(objNum, target))
            return stream;
    const std::string text = ReadObjectText(objNum);
    if (text.empty())
        return nullptr;
    objectBytesParsed_ += text.size();
    TPDFObject *obj = nullptr;
    try {
        obj = target.ParseObject(text);
    } catch (const std::exception &e) {
        Warn(std::string("object unreadable (") + e.what() + "); dropped");
        return nullptr;
    }
    if (auto *dict = pdf_cast<TPDFDictionary>(obj)) {
        std::size_t start = 0, length = 0;
        if (FindStreamData(text, start, length)) {
            TPDFStream *stream = target.NewStream(text.substr(start, length));
            stream->SetDictionary(*dict);
            obj = stream;
        }
    }
    return obj;
}

TPDFObject *TSmartPDFReader::GetObject(std::int32_t objNum, TPDFStructure *structure) {
    if (structure)
        return LoadObject(objNum, structure);
    return Fetch(objNum, StoredGeneration(objNum)).get();
}

std::int32_t TSmartPDFReader::StoredGeneration(std::int32_t objNum) const {
    if (objNum < 1)
        return 0;
    const XrefEntry &entry = table_[static_cast<std::size_t>(objNum)];
    return entry.kind == 'n' ? entry.generation : 0;
}

TPDFObjectHold TSmartPDFReader::Fetch(std::int32_t objNum, std::int32_t generation) {
    TPDFObjectHold held;
    if (cache_.Find(objNum, generation, held))
        return held;
    // A request that comes back to an object being loaded is answered without caching.
    if (loading_.count(objNum))
        return nullptr;
    auto arena = std::make_shared<TPDFStructure>();
    // References inside a cached object lead back here.
    arena->OnResolve = [this](const TPDFIndRef &, std::int32_t num, std::int32_t gen, TPDFObject *&result) {
        result = Resolve(num, gen);
    };
    TPDFObject *obj = LoadObject(objNum, arena.get(), true);
    if (obj && onLoad_)
        onLoad_(objNum, generation, obj);
    return cache_.Insert(objNum, generation, std::move(arena), obj);
}

void TSmartPDFReader::SetLoadHook(LoadHook hook) {
    onLoad_ = std::move(hook);
    cache_.Clear();
}

TSmartPDFReader::ObjectStream *TSmartPDFReader::DecodedObjectStream(std::int32_t streamNum) {
    if (auto *found = objectStreams_.Find(streamNum))
        return found->get();
    // An object stream must itself be an ordinary object.
    if (streamNum < 1 || table_[static_cast<std::size_t>(streamNum)].kind != 'n')
        return nullptr;
    // A private copy: decrypting and decoding it must not change what the cache hands out.
    TPDFStructure copy;
    auto *stream = pdf_cast<TPDFStream>(LoadObject(streamNum, &copy));
    if (!stream)
        return nullptr;
    if (encrypted_ && decrypt_)
        decrypt_(streamNum, stream);
    auto decoded = std::make_unique<ObjectStream>();
    decoded->data = stream->GetDecodedData();
    ++objectStreamsDecoded_;
    TPDFDictionary &dict = stream->Dictionary();
    const TPDFNumeric *n = number(dict.GetValue("N"));
    const TPDFNumeric *first = number(dict.GetValue("First"));
    if (dict.GetTypeName() == "ObjStm" && n && first) {
        decoded->first = std::clamp<std::int64_t>(first->AsInteger(), 0, static_cast<std::int64_t>(decoded->data.size()));
        const std::int64_t count = n->AsInteger();
        const auto size = static_cast<std::int64_t>(decoded->data.size());
        TPDFStructure temp;
        auto *header = pdf_cast<TPDFArray>(
            temp.ParseObject("[ " + decoded->data.substr(0, static_cast<std::size_t>(decoded->first)) + " ]"));
        if (count > 0 && header && count <= header->GetCount() / 2) {
            decoded->pairs.reserve(static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i) {
                const TPDFNumeric *num = number(header->GetItem(static_cast<int>(2 * i)));
                const TPDFNumeric *off = number(header->GetItem(static_cast<int>(2 * i + 1)));
                // An offset past the data is cut to its size here so that adding First cannot overflow.
                const std::int64_t offset = off ? std::min(off->AsInteger(), size) : 0;
                decoded->pairs.emplace_back(num ? static_cast<std::int32_t>(num->AsInteger()) : 0, offset);
            }
        }
    }
    const std::uint64_t cost = sizeof(ObjectStream) + decoded->data.size() + decoded->pairs.size() * sizeof(decoded->pairs[0]);
    return objectStreams_.Insert(streamNum, std::move(decoded), cost).get();
}

std::string TSmartPDFReader::ReadCompressedText(const XrefEntry &entry, std::int32_t objNum) {
    ObjectStream *os = DecodedObjectStream(entry.offset);
    if (!os || entry.generation < 0 || entry.generation >= static_cast<std::int32_t>(os->pairs.size()))
        return {};
    const auto index = static_cast<std::size_t>(entry.generation);
    if (os->pairs[index].first != objNum)
        return {};
    const std::int64_t size = static_cast<std::int64_t>(os->data.size());
    const std::int64_t start = std::clamp<std::int64_t>(os->pairs[index].second + os->first, 0, size);
    const std::int64_t end = index + 1 < os->pairs.size()
                                 ? std::clamp<std::int64_t>(os->pairs[index + 1].second + os->first, 0, size)
                                 : size;
    if (end <= start)
        return {};
    return os->data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

TPDFObject *TSmartPDFReader::GetTrailerValue(std::string_view key) const {
    if (newestTrailer_)
        if (TPDFObject *v = newestTrailer_->GetValue(key))
            return v;
    for (TPDFDictionary *t : trailers_)
        if (TPDFObject *v = t->GetValue(key))
            return v;
    return nullptr;
}

TPDFDictionary *TSmartPDFReader::GetTrailerDict(std::string_view key) {
    const auto lookup = [&](TPDFDictionary *t) { return t ? Resolve(t->GetValue(key)) : nullptr; };
    TPDFObject *v = lookup(newestTrailer_);
    for (std::size_t i = 0; !v && i < trailers_.size(); ++i)
        v = lookup(trailers_[i]);
    return pdf_cast<TPDFDictionary>(v);
}

TPDFIndRef *TSmartPDFReader::GetTrailerRef(std::string_view key) { return pdf_cast<TPDFIndRef>(GetTrailerValue(key)); }

}  // namespace pdf
