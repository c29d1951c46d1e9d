#pragma once

#include "pdf/objects/objects.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// Makes, owns and frees every PDF object of one document, reader or render pass.
class TPDFStructure {
public:
    // Finds the object of a reference; must always set result (nullptr when not found).
    using ResolveEvent =
        std::function<void(const TPDFIndRef &sender, std::int32_t objNum, std::int32_t generation, TPDFObject *&result)>;
    // Gives a new indirect object its number; only the writable document sets it.
    using RegisterEvent =
        std::function<void(TPDFObject *sender, std::int32_t &objNum, std::int32_t &generation, TPDFObject *obj)>;

    TPDFStructure();
    virtual ~TPDFStructure();
    TPDFStructure(const TPDFStructure &) = delete;
    TPDFStructure &operator=(const TPDFStructure &) = delete;

    // Frees every object and sets the decimal places back to 4.
    void Clear();

    TPDFName *NewName(std::string_view value);
    TPDFBoolean *NewBoolean(bool value);
    TPDFNumeric *NewNumeric(double value);
    TPDFString *NewString(std::string_view value, std::uint8_t mode);
    TPDFNull *NewNull();
    TPDFDictionary *NewDictionary();
    TPDFArray *NewArray();
    TPDFArray *NewArrayOf(const std::vector<TPDFObject *> &objects);
    TPDFArray *NewNumberArray(const std::vector<std::int32_t> &numbers);
    TPDFIndRef *NewIndRef(std::int32_t objNum, std::int32_t generation);
    // A stream with the raw data and its Length.
    TPDFStream *NewStream(std::string data);

    // The shared name object to use as a dictionary key (one per value of the common-name list).
    TPDFName *CommonName(std::string_view value);
    // The first name object in the pool with that value; nullptr when none.
    TPDFName *FindName(std::string_view value) const;
    // Frees obj unless it is a shared name or some object of the pool still holds it; an object of
    // another structure is left alone. obj must be nullptr or a live object.
    void ReleaseObject(TPDFObject *obj);
    // True when ReleaseObject would free obj.
    bool CanRelease(const TPDFObject *obj) const;
    // Makes room for n more objects.
    void Reserve(std::size_t n);

    // The first value of a PDF text (object/parser.cpp); nullptr when the text holds none.
    TPDFObject *ParseObject(std::string_view text);
    // The same, also telling where the value ended (0-based offset into text).
    TPDFObject *ParseObject(std::string_view text, std::size_t &end);

    int DecimalPlaces() const { return decimals_; }
    void SetDecimalPlaces(int decimals) { decimals_ = decimals; }
    // Number of live objects in the pool.
    std::size_t ObjectCount() const { return live_; }
    // True when obj is a live object of this pool (a search by address: safe for freed pointers).
    bool Owns(const TPDFObject *obj) const;

    ResolveEvent OnResolve;
    RegisterEvent OnRegister;

private:
    friend class TPDFName;
    template <typename T, typename... Args>
    T *Make(Args &&...args);
    void AddObject(std::unique_ptr<TPDFObject> obj);
    bool IsLive(const TPDFObject *obj) const;
    void Compact();

    // Freed objects leave an empty slot so that pool order (and every pool index) stays put;
    // Compact() closes the gaps when they are many.
    std::vector<std::unique_ptr<TPDFObject>> pool_;
    std::size_t live_ = 0;
    int decimals_ = 4;
    // The shared name object per entry of the common-name list, found once.
    std::array<TPDFName *, 31> common_{};
};

// Index of value in the common-name list, -1 when it is no common name.
int CommonNameIndex(std::string_view value);

}  // namespace pdf
