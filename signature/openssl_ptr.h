/*
 * Wraps OpenSSL objects in std::unique_ptr with a deleter that calls the object's own free
 * function, so each one is released exactly once when its owner leaves scope. FreeBio and
 * FreeCertStack adapt frees that do not fit void(T*): BIO_free returns int, and sk_X509_pop_free
 * is a macro that also frees every certificate in the stack.
 */
#pragma once

#include <memory>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace signature {

// Ownership of OpenSSL's objects, each freed by its own function.
template <class T, void (*Free)(T *)>
struct OpenSslFree {
    void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree<T, Free>>;

inline void FreeBio(BIO *bio) { BIO_free(bio); }
inline void FreeCertStack(STACK_OF(X509) *certs) { sk_X509_pop_free(certs, X509_free); }

using CmsPtr = OpenSslPtr<CMS_ContentInfo, CMS_ContentInfo_free>;
using X509Ptr = OpenSslPtr<X509, X509_free>;
using BioPtr = OpenSslPtr<BIO, FreeBio>;
using MdCtxPtr = OpenSslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;
using StoreCtxPtr = OpenSslPtr<X509_STORE_CTX, X509_STORE_CTX_free>;
using TstInfoPtr = OpenSslPtr<TS_TST_INFO, TS_TST_INFO_free>;
using CertStackPtr = OpenSslPtr<STACK_OF(X509), FreeCertStack>;

}  // namespace signature
