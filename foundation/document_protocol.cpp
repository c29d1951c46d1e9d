/*
 * Encodes the render server's document replies and requests: page words, links, attachment lists
 * and the request values. Words go through a hand-written writer and a matching token Reader,
 * since those replies can be large; ReadPageWords tries that Reader first and falls back to Qt's
 * JSON parser for any other layout. Links and attachments use Qt's JSON classes through the small
 * helpers in the unnamed namespace. DocumentRequest::AddTo writes only the values its kind uses,
 * and Read checks the kind and, for thumbnails, the size.
 */
#include "foundation/document_protocol.h"

#include "foundation/render_protocol.h"
#include "platform/utf8.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <type_traits>
#include <utility>

namespace foundation {

namespace {

namespace rv = render_value;

// Short keys: a page of small print holds thousands of words.
QJsonArray rectJson(const DocRect &r) { return {r.x0, r.y0, r.x1, r.y1}; }

// Accepts exactly four finite numbers with x0 <= x1 and y0 <= y1; a value that is no array reads
// as an empty array and fails the size check.
std::optional<DocRect> rectOf(const QJsonValue &value) {
    const QJsonArray a = value.toArray();
    if (a.size() != 4)
        return std::nullopt;
    for (const QJsonValue &v : a)
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return std::nullopt;
    DocRect r{a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
    if (r.x0 > r.x1 || r.y0 > r.y1)
        return std::nullopt;
    return r;
}

QJsonObject geometryJson(int page, const PageGeometry &g) {
    return {{"page", page}, {"w", g.width}, {"h", g.height}, {"rot", g.rotate}};
}

// Missing keys read as defaults (page 0, sizes and rotation -1) that the checks reject, so the
// result is true only for a page of 1 or more, finite non-negative sizes and a right-angle
// rotation.
bool readGeometry(const QJsonObject &o, int &page, PageGeometry &g) {
    page = o.value("page").toInt(0);
    g.width = o.value("w").toDouble(-1);
    g.height = o.value("h").toDouble(-1);
    g.rotate = o.value("rot").toInt(-1);
    return page >= 1 && g.width >= 0 && g.height >= 0 && std::isfinite(g.width) && std::isfinite(g.height) &&
           (g.rotate == 0 || g.rotate == 90 || g.rotate == 180 || g.rotate == 270);
}

// An array or an object root is written as compact JSON; any other value is written as an empty
// object.
std::string bytesOf(const QJsonValue &root) {
    const QByteArray bytes = (root.isArray() ? QJsonDocument(root.toArray()) : QJsonDocument(root.toObject()))
                                 .toJson(QJsonDocument::Compact);
    return bytes.toStdString();
}

// Parse errors are not reported; callers see them as a null document that is neither array nor
// object.
QJsonDocument parse(const std::string &bytes) {
    QJsonParseError error{};
    return QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                   &error);
}

QString qs(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void number(std::string &out, double value) {
    // As JSON has it: a value that is no number is null (and no reader takes the reply).
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // std::to_chars without a precision writes the shortest text that reads back to the same
    // double, which the Reader's from_chars restores exactly.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

void number(std::string &out, int value) {
    // Sixteen bytes hold any 32-bit int, whose longest text, -2147483648, has 11 characters.
    char text[16];
    const auto written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

// A JSON string of UTF-8 text; a byte that is no UTF-8 becomes U+FFFD.
void quoted(std::string &out, const std::string &text) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        // Valid multi-byte sequences are copied as they are; only the quote, the backslash and
        // code points below 0x20 are escaped, the same set that the Reader's quotedText accepts.
        const platform::utf8::Decoded d = platform::utf8::decode(text, at);
        if (!d.valid) {
            platform::utf8::append(out, U'\uFFFD');
        } else if (d.cp == U'"' || d.cp == U'\\') {
            out += '\\';
            out += static_cast<char>(d.cp);
        } else if (d.cp < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(d.cp));
            out += escape;
        } else {
            out.append(text, at, d.length);
        }
        at += d.length;
    }
    out += '"';
}

// Reads the words reply as wordsReply writes it, token by token; any other byte fails it.
class Reader {
public:
    // The view must outlive the Reader; at_ starts at the first byte and only moves forward as
    // tokens match.
    explicit Reader(std::string_view bytes) : text_(bytes) {}

    // Reads page objects separated by commas, then requires that no byte follows the closing
    // bracket, so trailing data fails the whole read.
    std::optional<std::vector<PageWords>> Pages() {
        std::vector<PageWords> pages;
        if (!take('['))
            return std::nullopt;
        for (bool first = true; !take(']'); first = false) {
            PageWords page;
            if ((!first && !take(',')) || !this->page(page))
                return std::nullopt;
            pages.push_back(std::move(page));
        }
        return at_ == text_.size() ? std::optional(std::move(pages)) : std::nullopt;
    }

private:
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    // substr clips at the end of the text, so a partial match near the end simply fails.
    bool take(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    // from_chars takes no leading blank or plus sign, as the writer writes none; for doubles a
    // parsed infinity or NaN is rejected too.
    template <class Number> bool read(Number &value) {
        const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
        if (error != std::errc())
            return false;
        at_ = static_cast<std::size_t>(end - text_.data());
        if constexpr (std::is_floating_point_v<Number>)
            return std::isfinite(value);
        return true;
    }

    bool page(PageWords &page) {
        PageGeometry &g = page.geometry;
        // The keys must come in the writer's exact order h, page, rot, w, words, with no blanks;
        // JSON in any other layout goes to the Qt path in ReadPageWords.
        if (!take("{\"h\":") || !read(g.height) || !take(",\"page\":") || !read(page.page) || !take(",\"rot\":") ||
            !read(g.rotate) || !take(",\"w\":") || !read(g.width) || !take(",\"words\":["))
            return false;
        if (page.page < 1 || g.width < 0 || g.height < 0 ||
            (g.rotate != 0 && g.rotate != 90 && g.rotate != 180 && g.rotate != 270))
            return false;
        for (bool first = true; !take(']'); first = false) {
            PageWord word;
            if ((!first && !take(',')) || !this->word(word))
                return false;
            page.words.push_back(std::move(word));
        }
        return take('}');
    }

    // A word is [text, line, [x0, y0, x1, y1]] with an optional trailing 1 for joinsNext, and its
    // box's corners must be in order.
    bool word(PageWord &word) {
        DocRect &r = word.box;
        if (!take('[') || !quotedText(word.text) || !take(',') || !read(word.line) || !take(",[") || !read(r.x0) ||
            !take(',') || !read(r.y0) || !take(',') || !read(r.x1) || !take(',') || !read(r.y1) || !take(']'))
            return false;
        word.joinsNext = take(",1");
        return r.x0 <= r.x1 && r.y0 <= r.y1 && take(']');
    }

    bool quotedText(std::string &out) {
        if (!take('"'))
            return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return platform::utf8::isValid(out);
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (take('"') || take('\\')) {
                out += text_[at_ - 1];
                continue;
            }
            unsigned code = 0;
            if (!take('u') || text_.size() - at_ < 4)
                return false;
            const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
            // The writer escapes control characters alone.
            if (error != std::errc() || end != text_.data() + at_ + 4 || code >= 0x20)
                return false;
            at_ += 4;
            out += static_cast<char>(code);
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The words reply's JSON written and read directly, without Qt's tree of values between: a find's
// replies carry every word of a manual, and building and walking that tree cost Pelmora a sixth
// and the explorer nearly half of their time for the find.
std::string wordsReply(const std::vector<PageWords> &pages) {
    // Room for the whole reply at once: grown step by step, a reply of megabytes was copied over
    // and over (and, past the large-block size, into fresh pages each time).
    std::size_t room = 2;
    // Estimate: 2 for the brackets, 96 per page for its keys and numbers, and each word's text
    // plus 64 for its line, box and punctuation; a page of 1000 five-byte words reserves 96 +
    // 69000 bytes.
    for (const PageWords &page : pages) {
        room += 96;
        for (const PageWord &w : page.words)
            room += w.text.size() + 64;
    }
    std::string out;
    out.reserve(room);
    out += '[';
    for (const PageWords &page : pages) {
        // After the opening bracket the size is 1, so only pages after the first get a comma.
        if (out.size() > 1)
            out += ',';
        out += "{\"h\":";
        number(out, page.geometry.height);
        out += ",\"page\":";
        number(out, page.page);
        out += ",\"rot\":";
        number(out, page.geometry.rotate);
        out += ",\"w\":";
        number(out, page.geometry.width);
        out += ",\"words\":[";
        for (std::size_t i = 0; i < page.words.size(); ++i) {
            const PageWord &w = page.words[i];
            out += i > 0 ? ",[" : "[";
            quoted(out, w.text);
            out += ',';
            number(out, w.line);
            out += ",[";
            // Each coordinate is followed by a comma, and the last one is overwritten by the
            // closing bracket below.
            for (const double v : {w.box.x0, w.box.y0, w.box.x1, w.box.y1}) {
                number(out, v);
                out += ',';
            }
            out.back() = ']';
            out += w.joinsNext ? ",1]" : "]";
        }
        out += "]}";
    }
    out += ']';
    return out;
}

}  // namespace

// True for every kind except page images and thumbnails.
bool AnsweredOnConnection(DocumentRequestKind kind) {
    return kind != DocumentRequestKind::PageImage && kind != DocumentRequestKind::Thumbnail;
}

// Wraps the reply bytes as one stream under the Answer value of a fresh storage.
TStreamStorage DocumentAnswerReply(const std::string &bytes) {
    TStreamStorage reply;
    reply.WriteStream(render_value::Answer,
                      {reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
    return reply;
}

// Caps in bytes per kind: 16 MiB for words and forms, 128 MiB for attachment bytes, 8 MiB for
// thumbnails and 2 MiB for every other kind.
std::int64_t DocumentReplyCap(DocumentRequestKind kind) {
    switch (kind) {
    case DocumentRequestKind::Words: return std::int64_t{16} << 20;
    case DocumentRequestKind::AttachmentBytes: return std::int64_t{128} << 20;
    case DocumentRequestKind::Thumbnail: return std::int64_t{8} << 20;
    case DocumentRequestKind::Form: return std::int64_t{16} << 20;
    default: return std::int64_t{2} << 20;
    }
}

// Maps a box on the unturned page to the page as shown after turning by rotate degrees. For a 612
// x 792 page turned 90, the box (10, 20, 30, 40) becomes (752, 10, 772, 30); any rotation other
// than 90, 180 or 270 leaves the box as it is.
DocRect ShownRect(const DocRect &r, const PageGeometry &page) {
    const double w = page.width, h = page.height;
    switch (page.rotate) {
    case 90: return {h - r.y1, r.x0, h - r.y0, r.x1};
    case 180: return {w - r.x1, h - r.y1, w - r.x0, h - r.y0};
    case 270: return {r.y0, w - r.x1, r.y1, w - r.x0};
    default: return r;
    }
}

std::string WordsText(const PageWords &page, std::size_t first, std::size_t last, std::vector<std::size_t> *starts,
                      JoinedBreaks breaks) {
    if (page.words.empty())
        return {};
    if (first > last)
        std::swap(first, last);
    // Clamping last keeps the loop inside the page; a first that lies past the last word then
    // leaves the text empty.
    last = std::min(last, page.words.size() - 1);
    std::string text;
    for (std::size_t i = first; i <= last; ++i) {
        if (i > first && !page.words[i - 1].joinsNext)
            text += page.words[i].line == page.words[i - 1].line ? ' ' : '\n';
        else if (i > first && breaks == JoinedBreaks::Marked)
            text += platform::utf8::kJoinedBreakText;
        // starts is appended to, not cleared, and receives each word's byte offset in the text.
        if (starts)
            starts->push_back(text.size());
        text += page.words[i].text;
    }
    return text;
}

std::string WritePageWords(const std::vector<PageWords> &pages) { return wordsReply(pages); }

std::optional<std::vector<PageWords>> ReadPageWords(const std::string &bytes) {
    // Read as written first; JSON of another layout through Qt's reader.
    if (std::optional<std::vector<PageWords>> written = Reader(bytes).Pages())
        return written;
    const QJsonDocument doc = parse(bytes);
    if (!doc.isArray())
        return std::nullopt;
    std::vector<PageWords> pages;
    for (const QJsonValue &pv : doc.array()) {
        PageWords page;
        const QJsonObject o = pv.toObject();
        if (!readGeometry(o, page.page, page.geometry))
            return std::nullopt;
        for (const QJsonValue &wv : o.value("words").toArray()) {
            const QJsonArray w = wv.toArray();
            // at gives an undefined value for a missing index, which rectOf rejects.
            const std::optional<DocRect> box = rectOf(w.at(2));
            // A fourth item, 1, marks a word that joins the next; replies without it stay readable.
            const bool joins = w.size() == 4 && w.at(3).toInt() == 1;
            // A count other than three fails unless it is four with a trailing 1; the text must be
            // a string and the line a number.
            if ((w.size() != 3 && !joins) || !w.at(0).isString() || !w.at(1).isDouble() || !box)
                return std::nullopt;
            page.words.push_back({*box, w.at(1).toInt(), w.at(0).toString().toStdString(), joins});
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// The page's geometry keys go beside a links array holding each link's kind, box, uri and target
// page.
std::string WritePageLinks(const PageLinks &links) {
    QJsonObject o = geometryJson(links.page, links.geometry);
    QJsonArray list;
    for (const PageLink &l : links.links)
        list.append(QJsonObject{{"kind", static_cast<int>(l.kind)},
                                {"box", rectJson(l.box)},
                                {"uri", qs(l.uri)},
                                {"page", l.page}});
    o.insert("links", list);
    return bytesOf(o);
}

std::optional<PageLinks> ReadPageLinks(const std::string &bytes) {
    const QJsonDocument doc = parse(bytes);
    if (!doc.isObject())
        return std::nullopt;
    PageLinks links;
    if (!readGeometry(doc.object(), links.page, links.geometry))
        return std::nullopt;
    for (const QJsonValue &lv : doc.object().value("links").toArray()) {
        const QJsonObject l = lv.toObject();
        const int kind = l.value("kind").toInt(-1);
        const std::optional<DocRect> box = rectOf(l.value("box"));
        // The kind must lie between 0 and LinkKind::Other and the box must be valid; a missing uri
        // reads as empty and a missing page as 0.
        if (kind < 0 || kind > static_cast<int>(LinkKind::Other) || !box)
            return std::nullopt;
        links.links.push_back({*box, static_cast<LinkKind>(kind), l.value("uri").toString().toStdString(),
                               l.value("page").toInt(0)});
    }
    return links;
}

std::string WriteAttachmentList(const std::vector<AttachmentInfo> &list) {
    QJsonArray out;
    for (const AttachmentInfo &a : list)
        out.append(QJsonObject{{"name", qs(a.name)},
                               {"size", static_cast<double>(a.size)},
                               {"mime", qs(a.mimeType)},
                               {"desc", qs(a.description)}});
    return bytesOf(out);
}

std::optional<std::vector<AttachmentInfo>> ReadAttachmentList(const std::string &bytes) {
    const QJsonDocument doc = parse(bytes);
    if (!doc.isArray())
        return std::nullopt;
    std::vector<AttachmentInfo> list;
    for (const QJsonValue &av : doc.array()) {
        const QJsonObject a = av.toObject();
        if (!a.value("name").isString())
            return std::nullopt;
        const double size = a.value("size").toDouble(-1);
        // A missing, negative or too large size becomes -1; 9e15 stays below 2^53, so each
        // accepted size converts to an exact integer.
        list.push_back({a.value("name").toString().toStdString(),
                        size >= 0 && size < 9e15 ? static_cast<std::int64_t>(size) : -1,
                        a.value("mime").toString().toStdString(), a.value("desc").toString().toStdString()});
    }
    return list;
}

std::optional<DocumentRequest> DocumentRequest::Read(const TStreamStorage &values) {
    const std::int32_t kind = values.ReadInteger(rv::Kind);
    // Kinds outside 0 to LastDocumentRequestKind give nothing; the other values are read whatever
    // the kind, and only a thumbnail's size is range-checked, against MinThumbnailSize and
    // MaxThumbnailSize.
    if (kind < 0 || kind > static_cast<std::int32_t>(LastDocumentRequestKind))
        return std::nullopt;
    DocumentRequest request;
    request.kind = static_cast<DocumentRequestKind>(kind);
    request.lastPage = values.ReadInteger(rv::LastPage);
    request.attachment = values.ReadInteger(rv::Attachment);
    request.thumbnailSize = values.ReadInteger(rv::ThumbnailSize);
    request.trustFolder = values.ReadString(rv::TrustFolder);
    request.formSave = values.ReadString(rv::FormSave);
    if (request.kind == DocumentRequestKind::Thumbnail &&
        (request.thumbnailSize < MinThumbnailSize || request.thumbnailSize > MaxThumbnailSize))
        return std::nullopt;
    return request;
}

void DocumentRequest::AddTo(TStreamStorage &values) const {
    // A page image request adds nothing here, not even its kind; every other kind writes its kind
    // and only the value that kind uses, and a signature request writes its trust folder only when
    // that is not empty.
    if (kind == DocumentRequestKind::PageImage)
        return;
    values.WriteInteger(rv::Kind, static_cast<std::int32_t>(kind));
    if (kind == DocumentRequestKind::Words)
        values.WriteInteger(rv::LastPage, lastPage);
    if (kind == DocumentRequestKind::AttachmentBytes)
        values.WriteInteger(rv::Attachment, attachment);
    if (kind == DocumentRequestKind::Thumbnail)
        values.WriteInteger(rv::ThumbnailSize, thumbnailSize);
    if (kind == DocumentRequestKind::Signatures && !trustFolder.empty())
        values.WriteString(rv::TrustFolder, trustFolder);
    if (kind == DocumentRequestKind::FormSave)
        values.WriteString(rv::FormSave, formSave);
}

}  // namespace foundation
