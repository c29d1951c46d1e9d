#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TSmartPDFDocument;

// What a signature's permissions allow to change after it (DocMDP P and FieldMDP).
struct TPDFSignaturePermissions {
    // 0: the signature sets none; 1 no change, 2 form filling and signing, 3 also annotations.
    int docMdp = 0;
    // FieldMDP: "All", "Include" or "Exclude" (empty: none), and the fields it names.
    std::string fieldMdpAction;
    std::vector<std::string> fieldMdpFields;
};

// One signed signature field (or document timestamp) as the file states it. Nothing here is
// checked cryptographically; refusal says why the signed range cannot be trusted at all.
struct TPDFSignatureField {
    std::string fieldName;  // fully qualified, parts joined by '.'
    std::string subFilter;  // e.g. "adbe.pkcs7.detached", "ETSI.RFC3161"
    bool documentTimestamp = false;
    std::int64_t byteRange[4] = {0, 0, 0, 0};
    std::string contents;  // the CMS (or timestamp token) bytes, trailing zero padding kept
    std::string signingTime;  // M, as written (a PDF date)
    std::string reason, location, name;  // decoded text strings
    TPDFSignaturePermissions permissions;
    // 1-based revision whose end the signed range reaches (its %%EOF), 0 when it ends at none;
    // revisions: how many the file has.
    int revision = 0;
    int revisions = 0;
    // The range's end, and whether bytes follow it.
    std::int64_t signedEnd = 0;
    // 0-based page of the field's widget, -1 when unknown; its rectangle in page units.
    int page = -1;
    double rect[4] = {0, 0, 0, 0};
    // Non-empty: the range is refused, with the reason (German, for the user).
    std::string refusal;
};

// Caps on what one file may make us read.
constexpr std::size_t kMaxSignatureFields = 256;
constexpr std::size_t kMaxSignatureContents = 1 << 20;
// A signature dictionary stored plainly that spans more than this is refused unread: its Contents
// cannot be within the cap (two hex digits a byte, and room for the other entries).
constexpr std::int64_t kMaxSignatureObjectBytes = 2 * std::int64_t(kMaxSignatureContents) + (64 << 10);
inline constexpr const char *kContentsTooLarge = "/Contents größer als 1 MB";

// How many signed signature fields the form holds, counted past the cap; cut: the form itself
// holds more fields than it reads, so some may be missing from the count.
struct TPDFSignatureCount {
    std::size_t found = 0;
    bool cut = false;
    bool All(std::size_t read) const { return !cut && found == read; }
};

// Every signature field with a signature value, in the form's order, at most kMaxSignatureFields
// (count, when given, says how many there are). fileBytes: the whole file, which the range and
// the revisions are measured against; encrypted: the file is (its signatures' Contents are stored
// unencrypted).
std::vector<TPDFSignatureField> ReadSignatureFields(TSmartPDFDocument &document, std::string_view fileBytes,
                                                    bool encrypted = false, TPDFSignatureCount *count = nullptr);

// Where each revision of the file ends: after every %%EOF and the line end that follows it.
std::vector<std::int64_t> RevisionEnds(std::string_view fileBytes);

// The 1-based revision whose %%EOF (with or without its line end) ends at end, 0 for none.
int RevisionAt(std::int64_t end, std::string_view fileBytes);

// The ByteRange's refusal against the file and the Contents the dictionary holds, or "".
std::string ByteRangeRefusal(const std::int64_t range[4], std::string_view fileBytes, std::string_view contents);

}  // namespace pdf
