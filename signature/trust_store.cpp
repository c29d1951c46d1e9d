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
    const fs::path &folder = sources.extraFolder;
    if (!fs::is_directory(folder, ec)) {
        reason = "Vertrauensordner " + folder.string() + " ist kein Ordner";
        return nullptr;
    }
    if (foreignOrWritable(folder)) {
        reason = "Vertrauensordner " + folder.string() + " gehört nicht dem Benutzer oder ist für andere beschreibbar";
        return nullptr;
    }
    int files = 0;
    ERR_set_mark();
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const fs::path &file = entry.path();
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
