#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <openssl/x509_vfy.h>

namespace signature {

struct X509StoreFree {
    void operator()(X509_STORE *store) const { X509_STORE_free(store); }
};
using TrustStorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

// The anchors a signer's chain may end at: the system's store (hashed folder, read as needed) and
// a folder the user names. Certificates inside a signed file never become anchors.
struct TrustSources {
    std::filesystem::path systemFolder = "/etc/ssl/certs";  // empty: none
    std::filesystem::path extraFolder;  // empty: none
};

// The store, or nullptr with the reason (German) when the extra folder is refused: it (its links
// resolved), a file in it (where a link leads), or one of its parents is not the user's (a parent may be root's) or may
// be written by group or others. Files that hold no certificate add none.
TrustStorePtr MakeTrustStore(const TrustSources &sources, std::string &reason);

}  // namespace signature
