#pragma once

#include "support/test_support.h"

#include <memory>
#include <string>

namespace searchtest {

// One PostgreSQL 15 server for the whole test program, in a temporary folder, on a Unix socket
// only; stopped and removed when the program ends. The server refuses to run as root: then it
// runs as `nobody`, in a folder of its own.
class PgTestServer {
public:
    // The program's server, started on first use; null when it cannot run here (Why() says why).
    static PgTestServer *Shared();
    static const std::string &Why();

    // Not started yet: Shared() starts the program's one server.
    PgTestServer() = default;
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    // A fresh, empty database; its URI (no password: the server trusts its socket).
    std::string NewDatabase();

    bool Start(std::string &why);

private:
    int AsServerUser(const std::string &command) const;

    testsupport::TempDir dir_;
    std::string runAs_;  // the command prefix that runs as the server's user, empty when we are not root
    bool started_ = false;
    int databases_ = 0;
};

}  // namespace searchtest
