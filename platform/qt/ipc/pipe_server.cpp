#include "platform/qt/ipc/pipe_server.h"

#include "platform/qt/qstr.h"

#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <set>

namespace platform::ipc {

std::optional<uid_t> PeerUid(int socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

namespace {

// True when a server accepts connections at path: its socket is live, not left by one that died.
bool answersAt(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    // A full backlog (EAGAIN) is a live server too.
    const bool live = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return live;
}

}  // namespace

class PipeServer::Worker : public QObject {
public:
    Worker(const RequestHandler &handler, const Options &options) : handler_(handler), options_(options) {}

    // The socket file goes only when it is still the one this server made: a server that took
    // the path over after ours keeps its socket.
    ~Worker() override {
        if (listenFd_ < 0)
            return;
        delete notifier_;
        ::close(listenFd_);
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == socketDev_ && st.st_ino == socketIno_)
            ::unlink(path_.c_str());
    }

    bool listen(const std::string &path, QString &error) {
        sockaddr_un address{};
        if (path.empty() || path.size() >= sizeof address.sun_path) {
            error = QStringLiteral("socket name too long");
            return false;
        }
        // A socket left by a server that died is removed; one a running server answers on is its.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISSOCK(st.st_mode) && answersAt(path)) {
                error = QStringLiteral("address in use");
                return false;
            }
            ::unlink(path.c_str());
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::lstat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        listenFd_ = fd;
        path_ = path;
        socketDev_ = st.st_dev;
        socketIno_ = st.st_ino;
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { accept(); });
        return true;
    }

private:
    void accept() {
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            if (options_.peerUid(fd) != ::geteuid()) {
                ::close(fd);
                continue;
            }
            // When every place is taken, the oldest connection whose request is still incomplete
            // makes room: connections that send nothing, or a byte now and then, cannot lock out
            // a client with a request.
            while (openCount() >= options_.maxConnections && !incomplete_.empty()) {
                QPointer<QLocalSocket> oldest = incomplete_.front();
                incomplete_.pop_front();
                if (oldest)
                    drop(oldest);
            }
            if (openCount() >= options_.maxConnections) {
                ::close(fd);
                continue;
            }
            auto *socket = new QLocalSocket(this);
            if (!socket->setSocketDescriptor(fd)) {
                ::close(fd);
                delete socket;
                continue;
            }
            open_.insert(socket);
            incomplete_.emplace_back(socket);
            connect(socket, &QObject::destroyed, this, [this, socket] { open_.erase(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // One deadline for the whole exchange: a peer that sends too slowly, or never reads
            // its reply, cannot hold the connection.
            auto *deadline = new QTimer(socket);
            deadline->setSingleShot(true);
            connect(deadline, &QTimer::timeout, socket, [this, socket] { drop(socket); });
            deadline->start(options_.idleTimeoutMs);
            auto exchange = std::make_shared<Exchange>();
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket, exchange] { read(socket, *exchange); });
            if (socket->bytesAvailable() > 0)
                read(socket, *exchange);
        }
    }

    // One connection's request as it arrives.
    struct Exchange {
        FrameReader reader;
        bool answered = false;
    };

    void read(QLocalSocket *socket, Exchange &exchange) {
        const QByteArray data = socket->readAll();
        if (data.isEmpty())
            return;
        const auto status = exchange.reader.Feed(
            {reinterpret_cast<const std::uint8_t *>(data.constData()), static_cast<std::size_t>(data.size())});
        if (status == FrameReader::Status::NeedMore)
            return;
        std::erase_if(incomplete_, [socket](const QPointer<QLocalSocket> &s) { return !s || s == socket; });
        if (status == FrameReader::Status::Malformed || exchange.answered) {
            drop(socket);
            return;
        }
        exchange.answered = true;
        std::vector<std::uint8_t> reply;
        try {
            reply = EncodeFrame(handler_(exchange.reader.frame()));
        } catch (...) {
            // The server stays up whatever one request does; that peer gets no answer.
            drop(socket);
            return;
        }
        socket->write(reinterpret_cast<const char *>(reply.data()), static_cast<qint64>(reply.size()));
        socket->disconnectFromServer();  // after the reply has gone out
    }

    // The place of a dropped connection is free at once, before its object goes.
    void drop(QLocalSocket *socket) {
        open_.erase(socket);
        socket->abort();
        socket->deleteLater();
    }

    int openCount() const { return static_cast<int>(open_.size()); }

    RequestHandler handler_;
    Options options_;
    int listenFd_ = -1;
    std::string path_;
    dev_t socketDev_ = 0;
    ino_t socketIno_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    std::set<const QObject *> open_;
    // Open connections whose request frame is not complete yet, oldest first.
    std::deque<QPointer<QLocalSocket>> incomplete_;
};

PipeServer::PipeServer(RequestHandler handler) : PipeServer(std::move(handler), Options{}) {}

PipeServer::PipeServer(RequestHandler handler, Options options)
    : handler_(std::move(handler)), options_(std::move(options)) {}

PipeServer::~PipeServer() { Stop(); }

bool PipeServer::Listen(const std::filesystem::path &socketPath, std::string *error) {
    Stop();
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("pipe server"));
    worker_ = new Worker(handler_, options_);
    worker_->moveToThread(thread_.get());
    thread_->start();
    bool ok = false;
    QString reason;
    const std::string path = socketPath.string();
    QMetaObject::invokeMethod(
        worker_, [&] { ok = worker_->listen(path, reason); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        Stop();
        if (error)
            *error = toStdString(reason);
        return false;
    }
    listening_ = true;
    return true;
}

void PipeServer::Stop() {
    if (!thread_)
        return;
    // Deleted on its own thread: the server and its sockets close there, the socket file goes.
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    worker_ = nullptr;
    thread_->quit();
    thread_->wait();
    thread_.reset();
    listening_ = false;
}

}  // namespace platform::ipc
