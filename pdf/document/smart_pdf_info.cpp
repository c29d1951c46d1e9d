/*
 * Works out how a file opened by the direct-access reader is encrypted and decrypts what that
 * reader hands out. The constructor hooks DecryptObjectEvent into the reader. It then turns the
 * trailer's Encrypt entry into a state and params through ReadSecurityParams. Finally it builds
 * the crypt from those params, the first trailer ID string and the state, and gives it the
 * password. ReadSecurityParams fills the full params only for the V and R combinations it
 * recognises; otherwise only Filter, V, R and sometimes CFM are set.
 */
#include "pdf/document/smart_pdf_info.h"

#include "pdf/reader/smart_pdf_reader.h"

#include <algorithm>

namespace pdf {

namespace {

double numberOr(const TPDFDictionary &dict, std::string_view key, double def) {
    const auto *n = pdf_cast<TPDFNumeric>(dict.GetValue(key));
    return n ? n->GetValue() : def;
}

// A whole number from the file: a value beyond int (damage) must not reach the conversion.
int intOr(const TPDFDictionary &dict, std::string_view key, int def) {
    // A damaged V of 1e12 is clamped to 2147483647 before the cast, which could not represent it.
    return static_cast<int>(std::clamp(numberOr(dict, key, def), -2147483648.0, 2147483647.0));
}

std::string nameOf(const TPDFObject *obj) {
    const auto *n = pdf_cast<TPDFName>(obj);
    return n ? n->GetValue() : std::string();
}

std::string stringOf(const TPDFObject *obj) {
    const auto *s = pdf_cast<TPDFString>(obj);
    return s ? s->GetValue() : std::string();
}

// Crypt-filter lengths are written in bytes by most producers and in bits by some: values up to 16
// are bytes.
int cryptFilterBits(double length, int def) {
    // A zero or negative length means the entry is absent, so def is used.
    if (length <= 0)
        return def;
    // Example: 16 gives 128 bits, 5 gives 40 and 128 stays 128; a fractional byte count is
    // truncated first, so 5.9 also gives 40.
    return length <= 16 ? static_cast<int>(length) * 8 : static_cast<int>(length);
}

}  // namespace

TSmartPDFInfo::TSmartPDFInfo(TSmartPDFReader &reader, std::string_view password) : reader_(reader) {
    // Registered before the Encrypt dictionary is read because reading may already call back;
    // DecryptObjectEvent then finds crypt_ still null and does nothing.
    reader_.SetDecryptCallback([this](std::int32_t objNum, TPDFStream *stream) { DecryptObjectEvent(objNum, stream); });
    ReadEncryptDictionary(reader_.GetTrailerDict("Encrypt"));
    std::string firstID;
    if (auto *id = pdf_cast<TPDFArray>(reader_.GetTrailerValue("ID")))
        firstID = stringOf(id->GetItem(0));
    crypt_ = std::make_unique<TSmartPDFCrypt>(params_, std::move(firstID), state_);
    crypt_->SetPassword(password);
}

void TSmartPDFInfo::ReadEncryptDictionary(TPDFDictionary *encrypt) {
    // With no Encrypt entry the state is esNone; an entry that GetTrailerDict cannot give as a
    // dictionary arrives as nullptr and yields esEncrypted.
    state_ = reader_.GetTrailerValue("Encrypt") ? ReadSecurityParams(encrypt, params_) : esNone;
}

int ReadSecurityParams(const TPDFDictionary *encrypt, TSecurityParams &params, int cryptFilterDefaultBits) {
    if (!encrypt) {
        // An Encrypt entry we cannot read: encrypted, but nothing we understand.
        return esEncrypted;
    }
    const std::string filter = nameOf(encrypt->GetValue("Filter"));
    const int v = intOr(*encrypt, "V", 0);
    const int r = intOr(*encrypt, "R", 0);
    const double length = numberOr(*encrypt, "Length", 0);
    // The result depends only on V (esVersionZero for 0, else esEncrypted), whatever the handler;
    // whether it was recognised shows only in params.
    const int state = v != 0 ? esEncrypted : esVersionZero;
    // Written even when nothing else is, so a caller can name an encryption it cannot handle.
    params.Filter = filter;
    params.V = v;
    params.R = r;
    if (filter != "Standard")
        return state;
    TSecurityParams p;
    p.Filter = filter;
    p.V = v;
    p.R = r;
    p.O = stringOf(encrypt->GetValue("O"));
    p.U = stringOf(encrypt->GetValue("U"));
    p.P = static_cast<std::int32_t>(static_cast<std::int64_t>(std::clamp(numberOr(*encrypt, "P", 0), -9.2e18, 9.2e18)));
    if (const auto *em = pdf_cast<TPDFBoolean>(encrypt->GetValue("EncryptMetadata")))
        p.EncryptMetadata = em->GetValue();
    if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
        // V 1 is always 40 bits; V 2 takes Length as bits, so 128 gives 128 and a missing Length
        // gives 40.
        p.KeyLength = v == 1 ? 40 : (length > 0 ? static_cast<int>(length) : 40);
        params = p;
        return state;
    }
    if (v == 5 && (r == 5 || r == 6)) {
        // AES-256: the crypt filter must say AESV3 for whatever it is used for.
        const auto *cf = pdf_cast<TPDFDictionary>(encrypt->GetValue("CF"));
        const auto *std = cf ? pdf_cast<TPDFDictionary>(cf->GetValue("StdCF")) : nullptr;
        // Stored before the check below, so a rejected AES-256 file still reports its crypt
        // method.
        params.CFM = std ? nameOf(std->GetValue("CFM")) : std::string();
        const std::string strF = nameOf(encrypt->GetValue("StrF"));
        const std::string stmF = nameOf(encrypt->GetValue("StmF"));
        const auto usable = [](const std::string &f) { return f == "StdCF" || f == "Identity"; };
        if (params.CFM != "AESV3" || !usable(strF) || !usable(stmF))
            return state;
        p.OE = stringOf(encrypt->GetValue("OE"));
        p.UE = stringOf(encrypt->GetValue("UE"));
        p.Perms = stringOf(encrypt->GetValue("Perms"));
        p.AES = p.AES256 = true;
        p.KeyLength = 256;
        p.CFM = params.CFM;
        p.StringsIdentity = strF == "Identity";
        p.StreamsIdentity = stmF == "Identity";
        params = p;
        return state;
    }
    if (v == 4 && r == 4) {
        const std::string strF = nameOf(encrypt->GetValue("StrF"));
        const std::string stmF = nameOf(encrypt->GetValue("StmF"));
        const auto *cf = pdf_cast<TPDFDictionary>(encrypt->GetValue("CF"));
        const auto usable = [](const std::string &f) { return f == "StdCF" || f == "Identity"; };
        // Each of StrF and StmF must name StdCF or Identity, and at least one must be StdCF.
        if (!usable(strF) || !usable(stmF) || (strF == "Identity" && stmF == "Identity"))
            return state;
        const auto *std = cf ? pdf_cast<TPDFDictionary>(cf->GetValue("StdCF")) : nullptr;
        if (!std)
            return state;
        const std::string cfm = nameOf(std->GetValue("CFM"));
        params.CFM = cfm;
        p.CFM = cfm;
        if (cfm == "AESV2") {
            // AESV2 is AES-128 whatever length the filter claims.
            p.AES = true;
            p.KeyLength = 128;
        } else if (cfm == "V2") {
            // A filter without Length takes the Encrypt dictionary's key length when that is one
            // RC4 can have, as other readers do.
            const bool encryptLength = length >= 40 && length <= 128 && static_cast<int>(length) % 8 == 0;
            // Example: Encrypt Length 128 with a StdCF lacking Length gives 128; Encrypt Length
            // 100 (not a multiple of 8) falls back to cryptFilterDefaultBits.
            p.KeyLength = cryptFilterBits(numberOr(*std, "Length", 0),
                                          encryptLength ? static_cast<int>(length) : cryptFilterDefaultBits);
        } else {
            return state;
        }
        p.StringsIdentity = strF == "Identity";
        p.StreamsIdentity = stmF == "Identity";
        params = p;
    }
    return state;
}

bool TSmartPDFInfo::CheckPassword(std::string_view password) {
    return crypt_->CheckUserPassword(password) || crypt_->CheckOwnerPassword(password);
}

void TSmartPDFInfo::SetPassword(std::string_view password) { crypt_->SetPassword(password); }

// Only esEncrypted files are decrypted, so a V 0 file passes streams through untouched; every
// object key is derived with generation 0.
void TSmartPDFInfo::DecryptObjectEvent(std::int32_t objNum, TPDFStream *stream) {
    // The reader may ask while the Encrypt dictionary itself is being read, before any key exists.
    if (state_ == esEncrypted && crypt_ && !crypt_->FileKey().empty())
        crypt_->DecryptObject(crypt_->ObjectKey(objNum, 0), stream);
}

}  // namespace pdf
