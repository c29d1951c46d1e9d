/*
 * Starts one throwaway PostgreSQL 15 server per test program, on first use, and creates numbered
 * databases on it. Shared and Why both go through a function-local static that calls Start once;
 * if Start fails, the server is dropped and only the reason is kept. Every server command runs
 * through sh, as nobody when the program is root, with its output appended to a log in the
 * temporary folder. The destructor stops the server only if Start succeeded.
 */
#include "pg_test_server.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace searchtest {

namespace {

namespace fs = std::filesystem;

// Debian keeps initdb and pg_ctl beside the server, off PATH.
const char *const kBin = "/usr/lib/postgresql/15/bin";

// Quotes for sh: the string is wrapped in single quotes, and each ' inside becomes '\''. For
// example, it's becomes 'it'\''s'. AsServerUser quotes the log path and then the whole command a
// second time.
std::string quoted(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct TStart {
    std::unique_ptr<PgTestServer> server = std::make_unique<PgTestServer>();
    std::string why;
};

// The static is set up once, on the first call of Shared or Why. After a failed Start the server
// is destroyed; it was never started, so its destructor runs no stop command.
TStart &started() {
    static TStart start = [] {
        TStart s;
        if (!s.server->Start(s.why))
            s.server.reset();
        return s;
    }();
    return start;
}

}  // namespace

PgTestServer *PgTestServer::Shared() { return started().server.get(); }

const std::string &PgTestServer::Why() { return started().why; }

// runAs_ is empty unless we are root, so the command runs as the program's own user. The status
// comes straight from std::system: zero means success.
int PgTestServer::AsServerUser(const std::string &command) const {
    return std::system((runAs_ + "sh -c " + quoted(command + " >>" + quoted((dir_.path() / "log").string()) + " 2>&1"))
                           .c_str());
}

bool PgTestServer::Start(std::string &why) {
    if (!fs::exists(fs::path(kBin) / "initdb")) {
        why = std::string("PostgreSQL 15 not installed (no initdb in ") + kBin + ")";
        return false;
    }
    const fs::path data = dir_ / "data", socket = dir_ / "socket";
    fs::create_directories(socket);
    // When root, the folder is handed to nobody. The others_exec bit lets nobody's processes reach
    // into it.
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) {
            why = "running as root and there is no user nobody to run the server";
            return false;
        }
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        if (::chown(dir_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            ::chown(socket.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "cannot hand the server's folder to nobody";
            return false;
        }
        runAs_ = "runuser -u nobody -- ";
    }
    const std::string bin = kBin;
    // -A trust lets any local connection in without a password, which NewDatabase and the URI rely
    // on. -N skips syncing the new files to disk.
    if (AsServerUser(bin + "/initdb -D " + quoted(data.string()) + " -A trust -U orvik -N -E UTF8 --locale=C") != 0) {
        why = "initdb failed (see " + (dir_ / "log").string() + ")";
        return false;
    }
    // An empty listen_addresses opens no TCP port, so the socket folder is the only way in. fsync
    // and the other durability settings are off, since the data is thrown away.
    const std::string options = "-c listen_addresses='' -k " + socket.string() +
                                " -c fsync=off -c full_page_writes=off -c synchronous_commit=off";
    if (AsServerUser(bin + "/pg_ctl -D " + quoted(data.string()) + " -o " + quoted(options) + " -w -t 120 start") != 0) {
        why = "pg_ctl start failed (see " + (dir_ / "log").string() + ")";
        return false;
    }
    started_ = true;
    return true;
}

// The immediate mode stops without a checkpoint. The folder itself goes with dir_ once this body
// has run.
PgTestServer::~PgTestServer() {
    if (started_)
        AsServerUser(std::string(kBin) + "/pg_ctl -D " + quoted((dir_ / "data").string()) + " -m immediate -w stop");
}

// Databases are named t1, t2 and so on, one per call. createdb runs as the program's own user,
// connects as orvik over the socket, and throws if it fails.
std::string PgTestServer::NewDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    const std::string socket = (dir_ / "socket").string();
    const std::string command = std::string(kBin) + "/createdb -h " + quoted(socket) + " -U orvik " + name;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("createdb failed: " + command);
    return "postgresql:///" + name + "?host=" + socket + "&user=orvik";
}

}  // namespace searchtest
