#pragma once

#include <string>

// libpq is loaded when a shared index is first reached (pq_library.cpp), not linked: linked, it
// and the seventeen libraries it needs (TLS, Kerberos, LDAP) are mapped and relocated at every
// start of every program with the index, while most of them never reach a server.
namespace search {

// Why libpq could not be loaded; empty when it is loaded (it is tried on the first call).
std::string PqLibraryFault();

}  // namespace search
