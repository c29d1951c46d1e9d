#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The in-memory PDF objects. Every object is made, owned and freed by its TPDFStructure
// (structure.h); containers hold plain pointers to objects of the same structure, and the same
// object may sit in several containers. A pointer taken from a container stays valid until the
// structure is cleared or destroyed or the object is released successfully.
namespace pdf {

class TPDFStructure;
class TPDFName;
class TPDFDictionary;

// Our own tag for class tests (pdf_cast below); the one-letter kind code is Kind().
enum class PDFClass : std::uint8_t { Name, Dictionary, Null, Boolean, Numeric, String, Array, Stream, IndRef };

class TPDFObject {
public:
    virtual ~TPDFObject() = default;
    TPDFObject(const TPDFObject &) = delete;
    TPDFObject &operator=(const TPDFObject &) = delete;

    TPDFStructure &Owner() const { return *owner_; }
    PDFClass Class() const { return class_; }
    // N, D, A, S or I; 0 for null, boolean, number and string.
    char Kind() const;

    // The object as PDF text.
    std::string GetAsText() const;
    // Asks the owner to free this object (containers ask for their members first; a member still
    // held by a container is refused, so only the outermost container goes).
    virtual void Release();
    // Adds delta to the object number of every reference inside (not to keys, not to indirect numbers).
    virtual void OffsetObjectNumbers(std::int32_t delta);
    // True when obj is held by this container (a stream answers for its dictionary's entries).
    virtual bool Contains(const TPDFObject *obj) const;

    void SetIndirect(std::int32_t objNum, std::int32_t generation);
    bool IsIndirect() const { return indirect_; }
    std::int32_t IndirectObjNum() const { return objNum_; }

    // Appends the text to out; depth guards against containers that (through the factory) were
    // made to hold themselves.
    virtual void WriteText(std::string &out, int depth) const = 0;

protected:
    TPDFObject(TPDFStructure &owner, PDFClass cls) : owner_(&owner), class_(cls) {}
    // Called by the structure just before it frees this object: a container lets go of its members.
    virtual void DropHolds() {}
    static void Hold(TPDFObject *obj) {
        if (obj)
            ++obj->holders_;
    }
    static void Unhold(TPDFObject *obj) {
        if (obj && obj->holders_ > 0)
            --obj->holders_;
    }

private:
    friend class TPDFStructure;
    TPDFStructure *owner_;
    PDFClass class_;
    bool indirect_ = false;
    std::int32_t objNum_ = 0;
    std::int32_t generation_ = 0;
    // Bookkeeping of the structure: place in the pool, and how many container slots hold it.
    std::size_t poolIndex_ = 0;
    std::uint32_t holders_ = 0;
};

// obj as T when it is of that class, else nullptr (also for nullptr).
template <typename T>
T *pdf_cast(TPDFObject *obj) {
    return obj && obj->Class() == T::kClass ? static_cast<T *>(obj) : nullptr;
}
template <typename T>
const T *pdf_cast(const TPDFObject *obj) {
    return obj && obj->Class() == T::kClass ? static_cast<const T *>(obj) : nullptr;
}

class TPDFName final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Name;
    TPDFName(TPDFStructure &owner, std::string value) : TPDFObject(owner, kClass), value_(std::move(value)) {}
    const std::string &GetValue() const { return value_; }
    void SetValue(std::string value);
    // Set on names handed out as shared dictionary keys; such a name is never freed before the structure.
    bool IsCommon() const { return common_; }
    void WriteText(std::string &out, int depth) const override;

private:
    friend class TPDFStructure;
    std::string value_;
    bool common_ = false;
};

class TPDFNull final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Null;
    explicit TPDFNull(TPDFStructure &owner) : TPDFObject(owner, kClass) {}
    void WriteText(std::string &out, int depth) const override;
};

class TPDFBoolean final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Boolean;
    TPDFBoolean(TPDFStructure &owner, bool value) : TPDFObject(owner, kClass), value_(value) {}
    bool GetValue() const { return value_; }
    void SetValue(bool value) { value_ = value; }
    void WriteText(std::string &out, int depth) const override;

private:
    bool value_;
};

class TPDFNumeric final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Numeric;
    TPDFNumeric(TPDFStructure &owner, double value) : TPDFObject(owner, kClass), value_(value) {}
    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }
    // Rounded half to even, saturated to 64 bits (NaN gives 0); callers keep the low 32 bits.
    std::int64_t AsInteger() const;
    void WriteText(std::string &out, int depth) const override;

private:
    double value_;
};

class TPDFString final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::String;
    enum Mode : std::uint8_t { Literal = 0, Hexadecimal = 1 };
    TPDFString(TPDFStructure &owner, std::string value, std::uint8_t mode)
        : TPDFObject(owner, kClass), value_(std::move(value)), mode_(mode) {}
    const std::string &GetValue() const { return value_; }
    void SetValue(std::string value) { value_ = std::move(value); }
    std::uint8_t GetMode() const { return mode_; }
    void WriteText(std::string &out, int depth) const override;

private:
    std::string value_;
    std::uint8_t mode_;
};

class TPDFIndRef final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::IndRef;
    TPDFIndRef(TPDFStructure &owner, std::int32_t objNum, std::int32_t generation)
        : TPDFObject(owner, kClass), objNum_(objNum), generation_(generation) {}
    std::int32_t ObjNum() const { return objNum_; }
    std::int32_t Generation() const { return generation_; }
    // The referenced object through the owner's OnResolve; nullptr when none is set.
    TPDFObject *Resolve() const;
    void OffsetObjectNumbers(std::int32_t delta) override;
    void WriteText(std::string &out, int depth) const override;

private:
    std::int32_t objNum_;
    std::int32_t generation_;
};

class TPDFDictionary final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Dictionary;
    struct Entry {
        TPDFName *key = nullptr;
        TPDFObject *value = nullptr;
    };
    explicit TPDFDictionary(TPDFStructure &owner) : TPDFObject(owner, kClass) {}

    // Index of the first entry whose key equals name byte for byte; -1 when absent.
    int IndexOfKey(std::string_view name) const;
    // The value, nullptr when absent; with resolve, a reference is resolved once.
    TPDFObject *GetValue(std::string_view name, bool resolve = false) const;
    // The rounded number (a reference resolved once), else def.
    std::int64_t GetInteger(std::string_view name, std::int64_t def) const;
    // The value of Type when it is a name, else empty.
    std::string GetTypeName() const;
    // Replaces key and value of an entry with the key's value in place, else appends.
    void SetEntry(TPDFName *key, TPDFObject *value);
    // SetEntry with the shared key name; ignored when value is this dictionary.
    void SetValue(std::string_view name, TPDFObject *value);
    // Removes the entry and asks to release a dictionary or array value.
    void DeleteKey(std::string_view name);
    // Removes the entry, releasing nothing.
    void RemoveKey(std::string_view name);
    int GetCount() const { return static_cast<int>(entries_.size()); }
    // (nullptr, nullptr) out of range.
    Entry GetEntry(int index) const;
    // Copies the other's entries (objects of another structure are copied through their text).
    void Assign(const TPDFDictionary &other);

    void Release() override;
    void OffsetObjectNumbers(std::int32_t delta) override;
    bool Contains(const TPDFObject *obj) const override;
    void WriteText(std::string &out, int depth) const override;

protected:
    void DropHolds() override;

private:
    friend class ObjectScanner;
    void ReplaceEntry(std::size_t index, TPDFName *key, TPDFObject *value);
    void AppendEntry(TPDFName *key, TPDFObject *value);
    std::vector<Entry> entries_;
};

class TPDFArray final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Array;
    explicit TPDFArray(TPDFStructure &owner) : TPDFObject(owner, kClass) {}

    // Fills a reserved slot when there is one, else appends.
    void Add(TPDFObject *obj);
    int GetCount() const { return static_cast<int>(items_.size()); }
    // nullptr for an index outside the items.
    TPDFObject *GetItem(int index) const;
    void SetItem(int index, TPDFObject *obj);
    void Delete(int index);
    // Keeps room for n more items.
    void Reserve(int n);
    int GetReserved() const { return reserved_; }
    // Index of the first item whose text equals obj's text; -1 when none.
    int IndexOfText(const TPDFObject *obj) const;

    void Release() override;
    void OffsetObjectNumbers(std::int32_t delta) override;
    bool Contains(const TPDFObject *obj) const override;
    void WriteText(std::string &out, int depth) const override;

protected:
    void DropHolds() override;

private:
    std::vector<TPDFObject *> items_;
    int reserved_ = 0;
};

// Where a stream's data lie until they are first asked for: the file they were parsed from.
class TPDFDataSource {
public:
    virtual ~TPDFDataSource() = default;
    // length bytes from offset (fewer where the source ends or is gone).
    virtual std::string ReadData(std::int64_t offset, std::size_t length) = 0;
};

class TPDFStream final : public TPDFObject {
public:
    static constexpr PDFClass kClass = PDFClass::Stream;
    // How a Flate stream that ends early is taken: the strict contract gives nothing, content
    // streams keep what did inflate so a damaged page still shows what it can.
    enum class Truncated { Empty, KeepPrefix };

    TPDFStream(TPDFStructure &owner, TPDFDictionary &dictionary);
    ~TPDFStream() override;

    TPDFDictionary &Dictionary() const { return *dictionary_; }
    // The data as the file holds them; data left in the source are read now (safe from several
    // threads at once).
    const std::string &GetRawData() const;
    // The data stay in source (length bytes at offset) until they are first asked for: a page's
    // text passes over its pictures without reading them. Length is left as the file gives it.
    void LeaveDataIn(std::shared_ptr<TPDFDataSource> source, std::int64_t offset, std::size_t length);
    // The raw data through the stream's filter chain (filters/filter_chain.cpp); nothing is cached.
    std::string GetDecodedData(Truncated truncated = Truncated::Empty) const;
    // The same within budget bytes (at most the default one); passedBudget tells that the data
    // would pass it (they are then empty).
    std::string GetDecodedData(Truncated truncated, std::size_t budget, bool &passedBudget) const;
    // Sets the data and Length.
    void SetRawData(std::string data);
    // Sets the data, Flate-compressed under Filter when compress, else without a Filter.
    void SetData(std::string_view data, bool compress);
    // Takes a new dictionary; the old one is freed unless another object holds it.
    void SetDictionary(TPDFDictionary &dictionary);

    void Release() override;
    void OffsetObjectNumbers(std::int32_t delta) override;
    bool Contains(const TPDFObject *obj) const override;
    void WriteText(std::string &out, int depth) const override;

protected:
    void DropHolds() override;

private:
    // The source, place and lock of data not read yet; null once read (or never left there).
    struct TLeftData;

    TPDFDictionary *dictionary_;
    mutable std::string raw_;
    mutable std::unique_ptr<TLeftData> left_;
};

}  // namespace pdf
