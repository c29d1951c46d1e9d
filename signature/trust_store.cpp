#include "signature/trust_store.h"

#include <cstdio>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

namespace signature {

namespace {

namespace fs = std::filesystem;

// A trust folder of more than this is no office's own CA or trust list export.
constexpr int kMaxTrustFiles = 4096;
constexpr std::uintmax_t kMaxTrustFileBytes = 4u << 20;

// Someone else could put an anchor there: the owner is not the user, or group or others may write.
bool foreignOrWritable(const fs::path &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return true;
    return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The first of the folder's parents (the folder resolved, symbolic links and all) that someone
// else could swap the folder in: one owned by another user than the user or root, or one group or
// others may write to, sticky or not (another user may make a folder of that name in it first).
// Empty when there is none.
fs::path unsafeParent(const fs::path &folder) {
    for (fs::path p = folder.parent_path();; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return p;
        if (p == p.root_path() || p.empty())
            return {};
    }
}

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};

// Every certificate of a PEM file (one or more) or of one DER certificate; false when none.
bool addCertificates(X509_STORE &store, const std::string &bytes) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    int added = 0;
    while (X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        added += X509_STORE_add_cert(&store, cert) == 1;
        X509_free(cert);
    }
    if (added)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (X509 *cert = d2i_X509(nullptr, &p, long(bytes.size()))) {
        added = X509_STORE_add_cert(&store, cert) == 1;
        X509_free(cert);
    }
    return added > 0;
}

}  // namespace

TrustStorePtr MakeTrustStore(const TrustSources &sources, std::string &reason) {
    TrustStorePtr store(X509_STORE_new());
    if (!store) {
        reason = "Vertrauensspeicher nicht anlegbar";
        return nullptr;
    }
    std::error_code ec;
    if (!sources.systemFolder.empty() && fs::is_directory(sources.systemFolder, ec))
        X509_STORE_load_path(store.get(), sources.systemFolder.c_str());
    if (sources.extraFolder.empty())
        return store;
    // Judged where it really lies: a link could lead anywhere.
    const fs::path folder = fs::canonical(sources.extraFolder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        reason = "Vertrauensordner " + sources.extraFolder.string() + " ist kein Ordner";
        return nullptr;
    }
    if (foreignOrWritable(folder)) {
        reason = "Vertrauensordner " + folder.string() + " gehört nicht dem Benutzer oder ist für andere beschreibbar";
        return nullptr;
    }
    if (const fs::path parent = unsafeParent(folder); !parent.empty()) {
        reason = "Vertrauensordner " + folder.string() + " liegt in " + parent.string() +
                 ", das nicht dem Benutzer oder root gehört oder für andere beschreibbar ist";
        return nullptr;
    }
    int files = 0;
    ERR_set_mark();
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        // A link (as c_rehash makes them) is judged where it leads, with that folder's parents.
        const fs::path file = fs::canonical(entry.path(), ec);
        if (ec || (file.parent_path() != folder && !unsafeParent(file).empty())) {
            reason = "Zertifikatsdatei " + entry.path().string() + " führt an einen Ort, den andere ändern können";
            return nullptr;
        }
        if (++files > kMaxTrustFiles) {
            reason = "Vertrauensordner hat zu viele Dateien";
            return nullptr;
        }
        if (foreignOrWritable(file)) {
            reason = "Zertifikatsdatei " + file.string() + " gehört nicht dem Benutzer oder ist für andere beschreibbar";
            return nullptr;
        }
        const auto size = fs::file_size(file, ec);
        std::FILE *in = ec || size > kMaxTrustFileBytes ? nullptr : std::fopen(file.c_str(), "rb");
        std::string bytes(in ? size : 0, '\0');
        const bool read = in && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
        if (in)
            std::fclose(in);
        // Other files (a note beside the certificates) add nothing.
        if (read)
            addCertificates(*store, bytes);
    }
    ERR_pop_to_mark();
    if (ec) {
        reason = "Vertrauensordner " + folder.string() + " nicht lesbar";
        return nullptr;
    }
    return store;
}

}  // namespace signature
