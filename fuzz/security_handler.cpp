// The standard security handler over an Encrypt dictionary and data from the input: the first line
// is the Encrypt dictionary, the second an array of the first file identifier, the password and
// the number and generation of the object the rest belongs to, the third an object holding strings (decrypted in place, as the reader does with every object),
// and the rest the data of a stream decrypted with it. Revisions 2 to 6: RC4, AES-128 and the
// AES-256 key derivation (SASLprep, the revision 6 hash, /UE, /OE and /Perms).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/crypt/standard_security.h"
#include "pdf/document/smart_pdf_info.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"

namespace {

// The next line of text from at on (the rest when there is no line end), at moved past it.
std::string_view nextLine(std::string_view text, std::size_t &at) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(std::min(at, text.size()), end - std::min(at, text.size()));
    at = end + 1;
    return line;
}

std::string stringItem(const pdf::TPDFArray *array, int index) {
    const auto *s = array ? pdf::pdf_cast<pdf::TPDFString>(array->GetItem(index)) : nullptr;
    return s ? s->GetValue() : std::string();
}

std::int32_t numberItem(const pdf::TPDFArray *array, int index) {
    const auto *n = array ? pdf::pdf_cast<pdf::TPDFNumeric>(array->GetItem(index)) : nullptr;
    return n ? static_cast<std::int32_t>(std::clamp(n->GetValue(), 0.0, 8388607.0)) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::size_t at = 0;
    const std::string_view encryptLine = nextLine(text, at);
    const std::string_view idLine = nextLine(text, at);
    const std::string_view objectLine = nextLine(text, at);
    const std::string_view streamData = at < size ? text.substr(at) : std::string_view();

    pdf::TPDFStructure structure;
    pdf::TSecurityParams params;
    // The document reads crypt filter lengths as 128 bits by default, the reader as 40.
    const int state = pdf::ReadSecurityParams(pdf::pdf_cast<pdf::TPDFDictionary>(structure.ParseObject(encryptLine)),
                                              params, size % 2 ? 40 : 128);
    const auto *id = pdf::pdf_cast<pdf::TPDFArray>(structure.ParseObject(idLine));
    pdf::TSmartPDFCrypt crypt(params, stringItem(id, 0), state);
    const std::string password = stringItem(id, 1);
    const bool opened = crypt.SetPassword(password);
    crypt.CheckUserPassword(password);
    crypt.CheckOwnerPassword(password);
    if (opened && crypt.FileKey().empty())
        __builtin_trap();

    const std::string key = crypt.ObjectKey(numberItem(id, 2), numberItem(id, 3));
    crypt.DecryptObject(key, structure.ParseObject(objectLine));
    pdf::TPDFStream *stream = structure.NewStream(std::string(streamData));
    crypt.DecryptObject(key, stream);
    // With the key a password opened, what is encrypted decrypts to itself.
    if (opened) {
        const std::string plain = stream->GetRawData();
        if (crypt.DecryptBytes(key, crypt.EncryptBytes(key, plain)) != plain)
            __builtin_trap();
    }
    return 0;
}
