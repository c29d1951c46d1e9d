// Whole files through the signature reading and checks: the fields and ranges the engine reads,
// the changes after each signed revision, and the CMS, timestamp and chain checks (with an empty
// trust store: the parsing and the refusals are what is fuzzed, not the anchors).
#include "signature/signature_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    signature::TrustStorePtr store(X509_STORE_new());
    const signature::FileReport report = signature::CheckBytes(bytes, *store, 1800000000);
    volatile std::size_t sink = report.error.size();
    for (const signature::SignatureReport &s : report.signatures)
        sink = sink + s.digest.text.size() + s.chain.text.size() + s.changes.Describe().size() + s.Valid();
    (void)sink;
    return 0;
}
