/*
 * Keeps a PDF document as numbered records indexed by number and generation, with the structure's
 * OnResolve and OnRegister hooks sending reference lookups and new indirect objects through that
 * table. A record loads on first use: GetObject fetches its text from the buffer, an object
 * stream, the side file or direct text, and ParseObjectText checks it and turns it into an object.
 * Encryption is read from the trailer on the first query. PageChanged, hooked to the page tree,
 * decrypts a page's objects and all they refer to. The blank document, Info entries, the ID and
 * standard fonts are built on the same records.
 */
#include "pdf/document/pdf_document.h"

#include "pdf/base/pdf_number.h"
#include "pdf/base/text_helpers.h"
#include "pdf/crypt/md5.h"
#include "pdf/document/smart_pdf_info.h"
#include "pdf/crypt/standard_security.h"
#include "pdf/document/page_tree.h"
#include "pdf/document/standard_font.h"
#include "pdf/fonts/glyph_names.h"
#include "pdf/objects/parser.h"
#include "pdf/objects/resolver.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/cp1252.h"
#include "platform/date_time.h"
#include "platform/scope_exit.h"
#include "platform/utf8.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <system_error>

namespace pdf {

namespace {

TPDFObject *resolved(TPDFObject *obj) { return ResolveObject(obj, nullptr); }

// UTF-8 text as a PDF text string: PDFDocEncoding when Windows-1252 holds every character,
// else UTF-16BE with its byte order mark. Bytes that already start with that mark pass unchanged.
std::string PDFTextString(std::string_view text) {
    // Text that already begins with FE FF is treated as an encoded UTF-16BE string and kept byte
    // for byte.
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE && static_cast<unsigned char>(text[1]) == 0xFF)
        return std::string(text);
    const std::string ansi = platform::cp1252::fromUtf8(text);
    // The round trip proves no character was lost: "é" survives it and takes the PDFDocEncoding
    // path, while a character outside Windows-1252 fails the comparison and falls through to
    // UTF-16BE.
    if (platform::cp1252::toUtf8(ansi) == text)
        return AnsiToPDFDoc(ansi);
    std::string out = "\xFE\xFF";
    for (std::size_t pos = 0; pos < text.size();) {
        const auto d = platform::utf8::decode(text, pos);
        pos += d.length;
        // An invalid UTF-8 sequence becomes U+FFFD rather than ending the string, and d.length
        // steps past it.
        char32_t cp = d.valid ? d.cp : U'\uFFFD';
        auto unit = [&out](char32_t u) {
            out += static_cast<char>(u >> 8);
            out += static_cast<char>(u & 0xFF);
        };
        // Code points above U+FFFF become a surrogate pair. For U+1F600, 0x1F600 - 0x10000 =
        // 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 =
        // 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The next run of "0123456789." after skipping anything else.
std::string_view nextNumberRun(std::string_view text, std::size_t &pos) {
    while (pos < text.size() && !isNumberChar(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && isNumberChar(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// The four bytes are read least significant first, so bytes 01 02 00 00 give 0x0201 = 513.
std::int32_t readInt32LE(const char *p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// ---- TPDFIndObj ----

TPDFObject *TPDFIndObj::GetObject() {
    // A loaded record returns its cached Object, which may be the null object from a failed parse.
    if (Loaded)
        return Object;
    // A Length that refers back to the object being loaded.
    if (loading_)
        return nullptr;
    // The flag is set before the text is read, and the scope guard clears it even when parsing
    // throws. A nested request for this same object while it parses therefore gets nullptr instead
    // of recursing.
    loading_ = true;
    const platform::ScopeExit done([this] { loading_ = false; });
    const std::string text = document_.ObjectText(*this);
    if (Compressed)
        Decrypted = true;  // the object stream was decrypted as a whole
    Object = document_.ParseObjectText(*this, text);
    // Loaded is set only after parsing ends, so a nested call during the parse still sees it
    // unset.
    Loaded = true;
    return Object;
}

void TPDFIndObj::Decrypt() {
    if (Decrypted)
        return;
    // Decrypted is set before GetObject, so a re-entrant call returns at once. It stays set even
    // when nothing is decrypted, as at a level other than 1 or without a handler.
    Decrypted = true;
    TPDFObject *obj = GetObject();
    if (obj && document_.GetEncryptionLevel() == 1 && document_.crypt_)
        document_.crypt_->DecryptObject(document_.ObjectKey(ObjNum, Generation), obj);
}

// ---- TPDFDocument ----

TPDFDocument::TPDFDocument() : structure_(std::make_unique<TPDFStructure>()) {
    // A reference whose number and generation have no record resolves to nullptr. A known one
    // loads its object on demand.
    structure_->OnResolve = [this](const TPDFIndRef &, std::int32_t objNum, std::int32_t generation,
                                   TPDFObject *&result) {
        TPDFIndObj *obj = FindIndObj(objNum, generation);
        result = obj ? obj->GetObject() : nullptr;
    };
    // An object the structure makes indirect takes the next free number from RegisterObject, with
    // generation 0.
    structure_->OnRegister = [this](TPDFObject *, std::int32_t &objNum, std::int32_t &generation, TPDFObject *obj) {
        const TPDFIndObj *record = RegisterObject(obj);
        objNum = record->ObjNum;
        generation = record->Generation;
    };
    // Clear builds the trailer and an empty page tree, so the document is usable before
    // NewDocument.
    Clear();
}

TPDFDocument::~TPDFDocument() {
    // Releasing the page tree here destroys it before the fonts, which would otherwise go first in
    // reverse declaration order.
    pageTree_.reset();
    if (!sideFile_.empty()) {
        // The error_code overload means a missing side file is ignored instead of throwing.
        std::error_code ec;
        std::filesystem::remove(sideFile_, ec);
    }
}

void TPDFDocument::Clear() {
    pageTree_.reset();
    fonts_.clear();
    objects_.clear();
    index_.clear();
    highest_ = 0;
    // Clearing the structure drops every object it held, so a new trailer must be made right
    // after.
    structure_->Clear();
    trailer_ = structure_->NewDictionary();
    text_.clear();
    // A page tree with no Pages dictionary keeps PageTree() valid between Clear and NewDocument.
    pageTree_ = std::make_unique<TPDFPageTree>(nullptr);
    password_.clear();
    // The flag is reset so that encryption is read again from the new trailer on the next query.
    encryptRead_ = false;
    encryptionLevel_ = 0;
    crypt_.reset();
}

bool TPDFDocument::NewDocument() {
    Clear();
    version_ = "1.4";
    TPDFStructure &s = *structure_;
    TPDFDictionary *pages = s.NewDictionary();
    TPDFDictionary *page = s.NewDictionary();
    TPDFDictionary *catalog = s.NewDictionary();
    TPDFDictionary *info = s.NewDictionary();
    TPDFDictionary *resources = s.NewDictionary();
    // Registration order fixes the numbers. After Clear highest_ is 0, so Pages gets 1, the page
    // 2, the catalog 3 and Info 4. Resources stays direct inside the page.
    const TPDFIndObj *pagesObj = RegisterObject(pages);
    const TPDFIndObj *pageObj = RegisterObject(page);
    const TPDFIndObj *catalogObj = RegisterObject(catalog);
    const TPDFIndObj *infoObj = RegisterObject(info);

    // 612 by 792 points is 8.5 by 11 inches. Each call makes a new array, so MediaBox and CropBox
    // share no object.
    const auto box = [&s] { return s.NewNumberArray({0, 0, 612, 792}); };
    page->SetValue("Type", s.NewName("Page"));
    page->SetValue("Parent", s.NewIndRef(pagesObj->ObjNum, 0));
    page->SetValue("MediaBox", box());
    page->SetValue("CropBox", box());
    TPDFArray *procSet = s.NewArray();
    for (const char *name : {"PDF", "Text", "ImageB", "ImageC", "ImageI"})
        procSet->Add(s.NewName(name));
    resources->SetValue("ProcSet", procSet);
    page->SetValue("Resources", resources);

    pages->SetValue("Type", s.NewName("Pages"));
    pages->SetValue("Count", s.NewNumeric(1));
    TPDFArray *kids = s.NewArray();
    kids->Add(s.NewIndRef(pageObj->ObjNum, 0));
    pages->SetValue("Kids", kids);

    catalog->SetValue("Type", s.NewName("Catalog"));
    catalog->SetValue("Pages", s.NewIndRef(pagesObj->ObjNum, 0));

    // RegisterObject has already set the trailer's Size: after four registrations it is 5.
    trailer_->SetValue("Root", s.NewIndRef(catalogObj->ObjNum, 0));
    trailer_->SetValue("Info", s.NewIndRef(infoObj->ObjNum, 0));
    // The new trailer has no ID, so this call makes one.
    GetID();

    // Page changes come back to PageChanged, which decrypts objects reached from the page.
    pageTree_ = std::make_unique<TPDFPageTree>(
        pages, [this](std::int32_t objNum, std::int32_t generation) { PageChanged(objNum, generation); });
    return true;
}

TPDFIndObj *TPDFDocument::AddRecord(std::int32_t objNum, std::int32_t generation) {
    // Each record lives on the heap, so the pointers kept in index_ and handed out stay valid as
    // objects_ grows.
    objects_.push_back(std::make_unique<TPDFIndObj>(*this));
    TPDFIndObj *record = objects_.back().get();
    record->ObjNum = objNum;
    record->Generation = generation;
    // A second record with the same number and generation replaces the index entry. The older
    // record stays in objects_, but FindIndObj no longer finds it.
    index_[{objNum, generation}] = record;
    // highest_ follows the largest number ever added, whether loaded or made, so RegisterObject
    // never reuses a number.
    highest_ = std::max(highest_, objNum);
    return record;
}

TPDFIndObj *TPDFDocument::RegisterObject(TPDFObject *obj) {
    // Size is created as 1 when absent, then set to one past the new number. For example, after
    // objects 1 to 7 the next object is 8 and Size becomes 9.
    auto *size = pdf_cast<TPDFNumeric>(trailer_->GetValue("Size"));
    if (!size) {
        size = structure_->NewNumeric(1);
        trailer_->SetValue("Size", size);
    }
    TPDFIndObj *record = AddRecord(highest_ + 1, 0);
    record->Loaded = true;
    record->Decrypted = true;  // made in memory: plain text
    record->Object = obj;
    // A null obj still takes a number, and its record then holds no object.
    if (obj)
        obj->SetIndirect(record->ObjNum, 0);
    size->SetValue(static_cast<double>(record->ObjNum) + 1);
    return record;
}

TPDFIndRef *TPDFDocument::MakeIndRef(TPDFObject *obj) {
    const TPDFIndObj *record = RegisterObject(obj);
    return structure_->NewIndRef(record->ObjNum, record->Generation);
}

TPDFIndObj *TPDFDocument::FindIndObj(std::int32_t objNum, std::int32_t generation) const {
    const auto it = index_.find({objNum, generation});
    return it == index_.end() ? nullptr : it->second;
}

TPDFDictionary *TPDFDocument::TrailerDict(std::string_view key, bool &made) {
    made = false;
    // Only a dictionary, whether direct or behind a reference, is accepted. Anything else under
    // the key is replaced by a reference to a new registered dictionary.
    if (auto *dict = pdf_cast<TPDFDictionary>(resolved(trailer_->GetValue(key))))
        return dict;
    TPDFDictionary *dict = structure_->NewDictionary();
    trailer_->SetValue(key, MakeIndRef(dict));
    made = true;
    return dict;
}

TPDFDictionary *TPDFDocument::GetRootDict() {
    bool made = false;
    return TrailerDict("Root", made);
}

TPDFDictionary *TPDFDocument::GetInfoDict() {
    bool made = false;
    return TrailerDict("Info", made);
}

TPDFDictionary *TPDFDocument::GetPagesObject() {
    // A catalog just made by GetRootDict has no Pages, so the result is then nullptr.
    return pdf_cast<TPDFDictionary>(resolved(GetRootDict()->GetValue("Pages")));
}

TPDFArray *TPDFDocument::GetID() {
    if (auto *id = pdf_cast<TPDFArray>(resolved(trailer_->GetValue("ID"))))
        return id;
    // The seed only has to differ between documents; its text never depends on the locale.
    const std::string seed = FloatToText(platform::Now());
    // One string object fills both entries of the array.
    TPDFString *digest = structure_->NewString(DigestToText(MD5OfText(seed)), TPDFString::Hexadecimal);
    TPDFArray *id = structure_->NewArray();
    id->Add(digest);
    id->Add(digest);
    trailer_->SetValue("ID", id);
    return id;
}

void TPDFDocument::SetInfoEntry(std::string_view key, std::string_view value) {
    // Any nonzero level returns early, including a handler that is not understood.
    if (GetEncryptionLevel() != 0)
        return;
    TPDFDictionary *info = GetInfoDict();
    if (value.empty()) {
        info->RemoveKey(key);
        return;
    }
    const std::string bytes = PDFTextString(value);
    TPDFObject *existing = resolved(info->GetValue(key));
    // An existing string, direct or behind a reference, is changed in place, so a referenced entry
    // keeps its reference.
    if (auto *text = pdf_cast<TPDFString>(existing)) {
        text->SetValue(bytes);
        return;
    }
    if (auto *stream = pdf_cast<TPDFStream>(existing))
        stream->SetData(std::string_view(), false);
    // Anything else under the key, including a reference to a non-string, is replaced by a new
    // direct literal string.
    info->SetValue(key, structure_->NewString(bytes, TPDFString::Literal));
}

TPDFFont *TPDFDocument::AddStandardFont(int index) {
    const std::string_view baseFont = StandardFontName(index);
    // An index without a standard name returns before the counter moves, so it leaves no trace.
    if (baseFont.empty())
        return nullptr;
    ++fontCounter_;
    // Resource names must not collide with those of other documents merged later: the seed mixes
    // this document, the count, a random character and the time.
    std::random_device random;
    // random() % 26 picks one letter from A to Z.
    const char randomChar = static_cast<char>('A' + random() % 26);
    const std::string seed = IntToText(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this))) +
                             IntToText(fontCounter_) + randomChar + FloatToText(platform::Now());
    const std::string name = "TarnwellF" + DigestToHex(MD5OfText(seed)).substr(0, 8);
    auto font = std::make_unique<TPDFFont>(*structure_, name);
    font->MakeFontObject(baseFont, index + 1);
    fonts_.push_back(std::move(font));
    return fonts_.back().get();
}

TPDFFont *TPDFDocument::GetFont(int index) const {
    // A negative or too large index gives nullptr.
    return index >= 0 && index < GetFontCount() ? fonts_[static_cast<std::size_t>(index)].get() : nullptr;
}

bool TPDFDocument::HasFont(const TPDFFont *font) const {
    for (const auto &f : fonts_)
        if (f.get() == font)
            return font != nullptr;
    return false;
}

// ---- encryption ----

void TPDFDocument::ReadEncryption() {
    if (encryptRead_)
        return;
    // The trailer is read only once until Clear, so a later change to Encrypt goes unseen.
    encryptRead_ = true;
    TPDFObject *value = trailer_->GetValue("Encrypt");
    if (!value) {
        encryptionLevel_ = 0;
        return;
    }
    TSecurityParams params;
    const int state = ReadSecurityParams(pdf_cast<TPDFDictionary>(resolved(value)), params, 128);
    std::string firstID;
    // GetID makes an ID when the trailer has none, so firstID stays empty only when the first item
    // is no string.
    if (const auto *id = pdf_cast<TPDFString>(resolved(GetID()->GetItem(0))))
        firstID = id->GetValue();
    crypt_ = std::make_unique<TSmartPDFCrypt>(params, std::move(firstID), state);
    // Level 1 is given only when the handler reports that it understands the parameters.
    encryptionLevel_ = crypt_->Understood() ? 1 : 2;
}

int TPDFDocument::GetEncryptionLevel() {
    ReadEncryption();
    return encryptionLevel_;
}

std::string TPDFDocument::ObjectKey(std::int32_t objNum, std::int32_t generation) {
    ReadEncryption();
    // Without a handler, that is in an unencrypted document, the key is empty.
    return crypt_ ? crypt_->ObjectKey(objNum, generation) : std::string();
}

bool TPDFDocument::CheckUserPassword(std::string_view password) {
    ReadEncryption();
    // Without a handler every password fails. On success the handler keeps the password for the
    // keys it makes later.
    if (!crypt_ || !crypt_->CheckUserPassword(password))
        return false;
    crypt_->SetPassword(password);
    return true;
}

bool TPDFDocument::CheckOwnerPassword(std::string_view password) {
    ReadEncryption();
    if (!crypt_ || !crypt_->CheckOwnerPassword(password))
        return false;
    crypt_->SetPassword(password);
    return true;
}

void TPDFDocument::PageChanged(std::int32_t objNum, std::int32_t generation) {
    TPDFIndObj *start = FindIndObj(objNum, generation);
    // An unknown object, or one already decrypted, ends the call at once. This covers objects made
    // in memory and members of object streams.
    if (!start || start->Decrypted)
        return;
    // A work list, not recursion: a chain of references may be as long as the file.
    std::vector<TPDFIndObj *> pending{start};
    while (!pending.empty()) {
        TPDFIndObj *record = pending.back();
        pending.pop_back();
        // A record can be pushed twice before it is reached, and this check skips the second
        // entry.
        if (record->Decrypted)
            continue;
        // Decrypt loads the object when needed. Every reference inside is followed, including ones
        // up the tree such as Parent.
        record->Decrypt();
        // Nested dictionaries and arrays go on a second stack. Only references add work to the
        // outer list.
        std::vector<const TPDFObject *> inside{record->Object};
        while (!inside.empty()) {
            const TPDFObject *obj = inside.back();
            inside.pop_back();
            if (const auto *ref = pdf_cast<TPDFIndRef>(obj)) {
                if (TPDFIndObj *target = FindIndObj(ref->ObjNum(), ref->Generation()); target && !target->Decrypted)
                    pending.push_back(target);
            } else if (const auto *dict = pdf_cast<TPDFDictionary>(obj)) {
                for (int i = 0; i < dict->GetCount(); ++i)
                    inside.push_back(dict->GetEntry(i).value);
            } else if (const auto *array = pdf_cast<TPDFArray>(obj)) {
                for (int i = 0; i < array->GetCount(); ++i)
                    inside.push_back(array->GetItem(i));
            } else if (const auto *stream = pdf_cast<TPDFStream>(obj)) {
                // For a stream only its dictionary is scanned, since the data holds no objects to
                // follow.
                inside.push_back(&stream->Dictionary());
            }
        }
    }
}

// ---- loading ----

TPDFIndObj *TPDFDocument::AddBufferObject(std::int32_t objNum, std::int32_t generation, std::int32_t offset,
                                          std::int32_t length) {
    TPDFIndObj *record = AddRecord(objNum, generation);
    record->Offset = offset;
    record->Length = length;
    return record;
}

TPDFIndObj *TPDFDocument::AddDirectObject(std::int32_t objNum, std::int32_t generation, std::string text) {
    TPDFIndObj *record = AddRecord(objNum, generation);
    record->TextSource = TPDFIndObj::srcDirect;
    record->DirectText = std::move(text);
    return record;
}

TPDFIndObj *TPDFDocument::AddCompressedObject(std::int32_t objNum, std::int32_t streamNum, std::int32_t index) {
    // Members of object streams are always recorded with generation 0, so they are found only
    // under that generation.
    TPDFIndObj *record = AddRecord(objNum, 0);
    record->Compressed = true;
    record->StreamNum = streamNum;
    record->StreamIndex = index;
    return record;
}

TPDFIndObj *TPDFDocument::AddSideFileObject(std::int32_t objNum, std::int32_t generation) {
    TPDFIndObj *record = AddRecord(objNum, generation);
    record->TextSource = TPDFIndObj::srcSideFile;
    return record;
}

void TPDFDocument::SetSideFile(std::filesystem::path name) {
    sideFile_ = std::move(name);
    // A new side file starts its search from the beginning.
    sidePosition_ = 0;
}

std::string TPDFDocument::ObjectText(const TPDFIndObj &obj) {
    // Sources are tried in a fixed order: a buffer offset wins, then an object stream, then the
    // side file, and DirectText comes last. DirectText is empty for a record with no text.
    if (obj.Offset > 0)
        return obj.Length > 0 ? CopyText(text_, obj.Offset, obj.Length) : std::string();
    if (obj.Compressed)
        return ObjectStreamText(obj);
    if (obj.TextSource == TPDFIndObj::srcSideFile)
        return SideFileText(obj.ObjNum);
    return obj.DirectText;
}

TPDFObject *TPDFDocument::ParseObjectText(TPDFIndObj &obj, const std::string &text) {
    std::size_t pos = 0;
    const std::string_view numText = nextNumberRun(text, pos);
    const std::string_view genText = nextNumberRun(text, pos);
    // The text must open with this record's own number and generation, as "12 0 obj" for record 12
    // 0. An empty run reads as -1 and fails the test, so text of another object gives null rather
    // than the wrong object.
    if (StrToIntDefault(numText, -1) != obj.ObjNum || StrToIntDefault(genText, -1) != obj.Generation)
        return structure_->NewNull();
    while (pos < text.size() && IsPDFWhiteSpace(text[pos]))
        ++pos;
    const std::string_view rest = std::string_view(text).substr(pos);
    // "obj" must be followed by the end, white space, "<<", "[" or "/", so text such as "objx" is
    // refused.
    const bool keyword = rest.substr(0, 3) == "obj" &&
                         (rest.size() == 3 || IsPDFWhiteSpace(rest[3]) || rest.substr(3, 2) == "<<" || rest[3] == '[' ||
                          rest[3] == '/');
    if (!keyword)
        return structure_->NewNull();
    const std::string_view body = rest.substr(3);
    TPDFObject *parsed = nullptr;
    // A parse error throws, and it ends, like an empty result, in the null object.
    try {
        parsed = structure_->ParseObject(body);
    } catch (const std::exception &) {
        parsed = nullptr;
    }
    if (!parsed)
        return structure_->NewNull();
    if (auto *dict = pdf_cast<TPDFDictionary>(parsed)) {
        std::size_t start = 0, length = 0;
        // The resolver lets FindStreamDataIn look up an indirect Length through the structure. A
        // Length that refers to this very object meets the loading guard in GetObject.
        TPDFOwnerResolver lengthOf(*structure_);
        if (FindStreamDataIn(body, start, length, lengthOf)) {
            TPDFStream *stream = structure_->NewStream(std::string(body.substr(start, length)));
            stream->SetDictionary(*dict);
            // Length is rewritten as a direct number equal to the data actually taken, so the
            // stream no longer depends on an indirect Length.
            stream->Dictionary().SetValue("Length", structure_->NewNumeric(static_cast<double>(length)));
            parsed = stream;
        }
    }
    parsed->SetIndirect(obj.ObjNum, obj.Generation);
    return parsed;
}

std::string TPDFDocument::ObjectStreamText(const TPDFIndObj &obj) {
    // The rebuilt head lets the member's text pass the number and "obj" checks in ParseObjectText;
    // "\r" counts as PDF white space.
    const std::string head = IntToText(obj.ObjNum) + " " + IntToText(obj.Generation) + " obj\r";
    // Every failure below returns this text, which parses to the null object.
    const std::string fallback = head + "null\rendobj";
    TPDFIndObj *holder = FindIndObj(obj.StreamNum, 0);
    // A record that names itself as its own stream would otherwise recurse through GetObject.
    if (!holder || holder == &obj)
        return fallback;
    auto *stream = pdf_cast<TPDFStream>(holder->GetObject());
    if (!stream || stream->Dictionary().GetTypeName() != "ObjStm")
        return fallback;
    // The marker character is dropped from password_. The rest is tried as the user password, then
    // as the owner password, and the whole stream is decrypted, which is why GetObject marks
    // compressed members as decrypted.
    if (GetEncryptionLevel() == 1 && !password_.empty() && !holder->Decrypted) {
        const std::string password = password_.substr(1);
        if (!CheckUserPassword(password))
            CheckOwnerPassword(password);
        holder->Decrypt();
    }
    const std::string data = stream->GetDecodedData();
    const std::int64_t first = stream->Dictionary().GetInteger("First", 0);
    const std::int64_t n = stream->Dictionary().GetInteger("N", 0);
    // First is where the object bodies start in the decoded data and N is how many there are, so
    // StreamIndex must lie between 0 and N - 1.
    if (first <= 0 || n <= 0 || obj.StreamIndex < 0 || obj.StreamIndex >= n)
        return fallback;
    // The header is the first First bytes, clamped to the data. Parsed as an array, it must hold N
    // pairs of number and offset.
    const std::size_t headerSize = static_cast<std::size_t>(std::min<std::int64_t>(first, static_cast<std::int64_t>(data.size())));
    TPDFStructure temp;
    TPDFArray *pairs = nullptr;
    try {
        pairs = pdf_cast<TPDFArray>(temp.ParseObject("[ " + data.substr(0, headerSize) + " ]"));
    } catch (const std::exception &) {
        return fallback;
    }
    if (!pairs || pairs->GetCount() < 2 * n)
        return fallback;
    // For example, StreamIndex 2 reads items 4 and 5, and item 7, the next object's offset, marks
    // where this one ends.
    const int at = 2 * obj.StreamIndex;
    const auto *num = pdf_cast<TPDFNumeric>(pairs->GetItem(at));
    const auto *offset = pdf_cast<TPDFNumeric>(pairs->GetItem(at + 1));
    if (!num || !offset || num->AsInteger() != obj.ObjNum)
        return fallback;
    const std::int64_t size = static_cast<std::int64_t>(data.size());
    // Offsets count from First and are clamped to the data. With First 40, an offset of 15 starts
    // at 55, and a next offset of 30 ends at 70, a 15-byte body. The last object runs to the end
    // of the data.
    const std::int64_t start = std::clamp<std::int64_t>(first + offset->AsInteger(), 0, size);
    std::int64_t end = size;
    if (obj.StreamIndex + 1 < n)
        if (const auto *next = pdf_cast<TPDFNumeric>(pairs->GetItem(at + 3)))
            end = std::clamp<std::int64_t>(first + next->AsInteger(), start, size);
    return head + data.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string TPDFDocument::SideFileText(std::int32_t objNum) {
    std::ifstream file(sideFile_, std::ios::binary);
    if (sideFile_.empty() || !file)
        return std::string();
    file.seekg(0, std::ios::end);
    const std::int64_t fileSize = file.tellg();
    if (fileSize <= 0)
        return std::string();
    // Records chain from the start of the file; a length beyond the file ends the chain.
    const auto search = [&](std::int64_t from, std::string &text) {
        // Each record is an 8-byte header followed by its body. The scan stops once fewer than 8
        // bytes remain.
        for (std::int64_t pos = from; pos + 8 <= fileSize;) {
            char head[8];
            file.seekg(pos);
            if (!file.read(head, 8))
                return false;
            const std::int32_t number = readInt32LE(head);
            const std::int32_t length = readInt32LE(head + 4);
            // A negative length, or one running past the file, ends the search with false.
            if (length < 0 || length > fileSize - pos - 8)
                return false;
            if (number == objNum) {
                text.resize(static_cast<std::size_t>(length));
                if (!file.read(text.data(), length))
                    return false;
                // The position just after the found record is kept, so objects read in file order
                // each continue where the last one ended.
                sidePosition_ = pos + 8 + length;
                return true;
            }
            pos += 8 + length;
        }
        return false;
    };
    std::string text;
    // The search starts at the saved position, clamped to the file size. When that fails, clear()
    // resets the stream flags left by the failed read, so the second scan from the start can seek
    // again.
    if (search(std::min(sidePosition_, fileSize), text))
        return text;
    file.clear();
    if (search(0, text))
        return text;
    return std::string();
}

}  // namespace pdf
