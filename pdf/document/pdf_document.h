#pragma once

#include "pdf/objects/structure.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

class TPDFDocument;
class TPDFPageTree;
class TPDFFont;
class TSmartPDFCrypt;

// One indirect object of a writable document: where its text lies, and the object once loaded.
class TPDFIndObj {
public:
    // Where the text of an object that is not yet loaded comes from.
    enum Source : std::uint8_t { srcBuffer = 0, srcDirect = 1, srcSideFile = 2 };

    explicit TPDFIndObj(TPDFDocument &document) : document_(document) {}
    TPDFIndObj(const TPDFIndObj &) = delete;
    TPDFIndObj &operator=(const TPDFIndObj &) = delete;

    // The object, parsed from its text on first use; the null object when the text is not this
    // object's.
    TPDFObject *GetObject();
    // Decrypts the object once (strings and stream data, the document's handler).
    void Decrypt();

    std::int32_t ObjNum = 0;
    std::int32_t Generation = 0;
    bool Loaded = false;
    TPDFObject *Object = nullptr;
    // 1-based offset and length of the text in the document's text buffer (offset 0: not there).
    std::int32_t Offset = 0;
    std::int32_t Length = 0;
    bool Decrypted = false;
    Source TextSource = srcBuffer;
    std::string DirectText;
    // The object lies in object stream StreamNum at StreamIndex.
    bool Compressed = false;
    std::int32_t StreamNum = 0;
    std::int32_t StreamIndex = 0;

private:
    TPDFDocument &document_;
    bool loading_ = false;
};

// The library's in-memory, writable PDF document. The facade builds one blank document with it;
// the loading machinery serves objects that carry text (a buffer, object streams, direct text or a
// side file written by whoever produced them).
class TPDFDocument {
public:
    TPDFDocument();
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument &) = delete;
    TPDFDocument &operator=(const TPDFDocument &) = delete;

    // Frees every object, the fonts and the page tree; resets the trailer and the encryption.
    void Clear();
    // The blank document: one empty US-Letter page, Pages, catalog, Info and ID; page 1 selected.
    bool NewDocument();

    // Numbers obj as the next indirect object (generation 0) and keeps its record.
    TPDFIndObj *RegisterObject(TPDFObject *obj);
    // RegisterObject and a new reference to the object.
    TPDFIndRef *MakeIndRef(TPDFObject *obj);
    TPDFIndObj *FindIndObj(std::int32_t objNum, std::int32_t generation) const;

    // The trailer's Root and Info, made and registered when missing or no dictionary.
    TPDFDictionary *GetRootDict();
    TPDFDictionary *GetInfoDict();
    // The catalog's Pages when it is a dictionary, else nullptr.
    TPDFDictionary *GetPagesObject();
    // The trailer's ID array, made when missing.
    TPDFArray *GetID();
    // Sets (or with an empty value removes) an Info entry; value is UTF-8. Encrypted documents
    // stay unchanged.
    void SetInfoEntry(std::string_view key, std::string_view value);

    // Adds standard font index 0..13 under a fresh resource name; nullptr for another index.
    TPDFFont *AddStandardFont(int index);
    TPDFFont *GetFont(int index) const;
    int GetFontCount() const { return static_cast<int>(fonts_.size()); }
    bool HasFont(const TPDFFont *font) const;

    // 0 without Encrypt, 1 when its handler is understood, 2 otherwise.
    int GetEncryptionLevel();
    std::string ObjectKey(std::int32_t objNum, std::int32_t generation);
    bool CheckUserPassword(std::string_view password);
    bool CheckOwnerPassword(std::string_view password);
    // The page tree's callback: decrypts the page object and everything it refers to, once.
    void PageChanged(std::int32_t objNum, std::int32_t generation);

    // The loading machinery (no operation of the programs reads a file into a document).
    void SetTextBuffer(std::string text) { text_ = std::move(text); }
    TPDFIndObj *AddBufferObject(std::int32_t objNum, std::int32_t generation, std::int32_t offset, std::int32_t length);
    TPDFIndObj *AddDirectObject(std::int32_t objNum, std::int32_t generation, std::string text);
    TPDFIndObj *AddCompressedObject(std::int32_t objNum, std::int32_t streamNum, std::int32_t index);
    TPDFIndObj *AddSideFileObject(std::int32_t objNum, std::int32_t generation);
    // Records of (int32 object number, int32 length, text); the file is deleted with the document.
    void SetSideFile(std::filesystem::path name);
    // The password text used for object streams: its first character is a marker, the rest the
    // password.
    void SetPassword(std::string password) { password_ = std::move(password); }

    const std::string &Version() const { return version_; }
    TPDFStructure &Structure() { return *structure_; }
    TPDFDictionary &Trailer() { return *trailer_; }
    TPDFPageTree &PageTree() { return *pageTree_; }
    int IndirectCount() const { return static_cast<int>(objects_.size()); }

private:
    friend class TPDFIndObj;
    TPDFIndObj *AddRecord(std::int32_t objNum, std::int32_t generation);
    std::string ObjectText(const TPDFIndObj &obj);
    std::string ObjectStreamText(const TPDFIndObj &obj);
    std::string SideFileText(std::int32_t objNum);
    TPDFObject *ParseObjectText(TPDFIndObj &obj, const std::string &text);
    void ReadEncryption();
    TPDFDictionary *TrailerDict(std::string_view key, bool &made);

    std::string version_;
    std::string text_;
    std::unique_ptr<TPDFStructure> structure_;
    std::vector<std::unique_ptr<TPDFIndObj>> objects_;
    std::map<std::pair<std::int32_t, std::int32_t>, TPDFIndObj *> index_;
    std::int32_t highest_ = 0;
    TPDFDictionary *trailer_ = nullptr;
    std::unique_ptr<TPDFPageTree> pageTree_;
    std::vector<std::unique_ptr<TPDFFont>> fonts_;
    int fontCounter_ = 0;
    // Encryption, read once on first use.
    bool encryptRead_ = false;
    int encryptionLevel_ = 0;
    std::unique_ptr<TSmartPDFCrypt> crypt_;
    std::string password_;
    // Side file.
    std::filesystem::path sideFile_;
    std::int64_t sidePosition_ = 0;
};

}  // namespace pdf
