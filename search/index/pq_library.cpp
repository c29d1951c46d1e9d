// The libpq functions the shared index calls, loaded from the library on first use (see
// pq_library.h). When it cannot be loaded, a connection fails as libpq reports one it could not
// make (no connection), and the index says why.

#include "search/index/pq_library.h"

#include <dlfcn.h>

#include <libpq-fe.h>

namespace {

struct TLoaded {
    void *handle = nullptr;
    std::string fault;
};

const TLoaded &pqLibrary() {
    static const TLoaded loaded = [] {
        TLoaded l;
        l.handle = dlopen(ORVIK_PQ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char *why = dlerror();
            l.fault = std::string("libpq nicht ladbar (") + (why ? why : ORVIK_PQ_LIBRARY) + ")";
        }
        return l;
    }();
    return loaded;
}

// The library's own definition of name; looked up in the library itself, so that these
// stand-ins never find themselves.
template <typename F>
F *pqFunction(const char *name) {
    void *const library = pqLibrary().handle;
    return library ? reinterpret_cast<F *>(dlsym(library, name)) : nullptr;
}

}  // namespace

namespace search {

std::string PqLibraryFault() { return pqLibrary().fault; }

}  // namespace search

// Each stand-in forwards to the library's function of its name; without the library it returns
// what libpq returns for no connection or no result.
#define ORVIK_PQ_FORWARD(Name, Fallback, ...)                                              \
    static const auto f = pqFunction<decltype(Name)>(#Name);                               \
    return f ? f(__VA_ARGS__) : Fallback

extern "C" {

PGconn *PQconnectdbParams(const char *const *keywords, const char *const *values, int expandDbname) {
    ORVIK_PQ_FORWARD(PQconnectdbParams, nullptr, keywords, values, expandDbname);
}
ConnStatusType PQstatus(const PGconn *conn) { ORVIK_PQ_FORWARD(PQstatus, CONNECTION_BAD, conn); }
char *PQerrorMessage(const PGconn *conn) {
    static char none[] = "";
    ORVIK_PQ_FORWARD(PQerrorMessage, none, conn);
}
void PQfinish(PGconn *conn) {
    static const auto f = pqFunction<decltype(PQfinish)>("PQfinish");
    if (f)
        f(conn);
}
PGresult *PQexecParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes, const char *const *paramValues,
                       const int *paramLengths, const int *paramFormats, int resultFormat) {
    ORVIK_PQ_FORWARD(PQexecParams, nullptr, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                     resultFormat);
}
PGresult *PQexec(PGconn *conn, const char *query) { ORVIK_PQ_FORWARD(PQexec, nullptr, conn, query); }
ExecStatusType PQresultStatus(const PGresult *res) { ORVIK_PQ_FORWARD(PQresultStatus, PGRES_FATAL_ERROR, res); }
char *PQresultErrorField(const PGresult *res, int fieldcode) {
    ORVIK_PQ_FORWARD(PQresultErrorField, nullptr, res, fieldcode);
}
int PQntuples(const PGresult *res) { ORVIK_PQ_FORWARD(PQntuples, 0, res); }
char *PQgetvalue(const PGresult *res, int tupNum, int fieldNum) {
    ORVIK_PQ_FORWARD(PQgetvalue, nullptr, res, tupNum, fieldNum);
}
int PQgetlength(const PGresult *res, int tupNum, int fieldNum) { ORVIK_PQ_FORWARD(PQgetlength, 0, res, tupNum, fieldNum); }
void PQclear(PGresult *res) {
    static const auto f = pqFunction<decltype(PQclear)>("PQclear");
    if (f)
        f(res);
}
PGTransactionStatusType PQtransactionStatus(const PGconn *conn) {
    ORVIK_PQ_FORWARD(PQtransactionStatus, PQTRANS_UNKNOWN, conn);
}
int PQbackendPID(const PGconn *conn) { ORVIK_PQ_FORWARD(PQbackendPID, 0, conn); }
PQconninfoOption *PQconninfoParse(const char *conninfo, char **errmsg) {
    ORVIK_PQ_FORWARD(PQconninfoParse, nullptr, conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption *connOptions) {
    static const auto f = pqFunction<decltype(PQconninfoFree)>("PQconninfoFree");
    if (f)
        f(connOptions);
}
void PQfreemem(void *ptr) {
    static const auto f = pqFunction<decltype(PQfreemem)>("PQfreemem");
    if (f)
        f(ptr);
}

}  // extern "C"
