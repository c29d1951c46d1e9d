#include "platform/qt/ipc/pipe_server.h"

#include "platform/qt/ipc/request_pool.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"

#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

PipeServer::Answer PipeServer::Answer::Held(std::function<Frame(std::stop_token stop)> work) {
    Answer answer{Frame{}};
    answer.work = std::move(work);
    return answer;
}

class PipeServer::Worker : public QObject {
public:
    Worker(const RequestHandler &handler, const Options &options)
        : handler_(handler), options_(options), maxHeld_(std::max(1, options.workers / 2)),
          pool_(std::max(2, options.workers)) {}

    // Held work is told to stop and the workers end before anything they post to goes. The socket
    // file goes only when it is still the one this server made: a server that took the path over
    // after ours keeps its socket.
    ~Worker() override {
        for (const auto &exchange : answering_)
            exchange->stop.request_stop();
        pool_.Close();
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
    // One connection's request as it arrives, and its answer. The reader and the socket are the
    // server thread's; a worker reads the request once it is complete, and stop is for both.
    struct Exchange {
        FrameReader reader;
        QPointer<QLocalSocket> socket;
        QTimer *deadline = nullptr;  // the socket's child
        bool asked = false;     // the request is with a worker
        bool answered = false;  // a reply went out, or the connection was dropped
        std::stop_source stop;
    };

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
            auto exchange = std::make_shared<Exchange>();
            exchange->socket = socket;
            // One deadline for the request, one for its answer, one for the reply to be taken: a
            // peer that sends too slowly, or never reads its reply, cannot hold the connection.
            exchange->deadline = new QTimer(socket);
            exchange->deadline->setSingleShot(true);
            connect(exchange->deadline, &QTimer::timeout, socket, [this, exchange] { deadlinePassed(exchange); });
            exchange->deadline->start(options_.idleTimeoutMs);
            connect(socket, &QLocalSocket::readyRead, socket, [this, exchange] { read(exchange); });
            if (socket->bytesAvailable() > 0)
                read(exchange);
        }
    }

    void read(const std::shared_ptr<Exchange> &exchange) {
        QLocalSocket *socket = exchange->socket;
        const QByteArray data = socket->readAll();
        if (data.isEmpty())
            return;
        // Anything after the request is a fault of the sender (and the request is a worker's now).
        if (exchange->asked) {
            finish(exchange);
            drop(socket);
            return;
        }
        const auto status = exchange->reader.Feed(
            {reinterpret_cast<const std::uint8_t *>(data.constData()), static_cast<std::size_t>(data.size())});
        if (status == FrameReader::Status::NeedMore)
            return;
        std::erase_if(incomplete_, [socket](const QPointer<QLocalSocket> &s) { return !s || s == socket; });
        if (status == FrameReader::Status::Malformed) {
            finish(exchange);
            drop(socket);
            return;
        }
        exchange->asked = true;
        answering_.insert(exchange);
        exchange->deadline->start(options_.heldTimeoutMs);
        pool_.Run([this, exchange] { answer(exchange); });
    }

    // On a worker: the handler's reply, or its held work's while a place for it is free.
    void answer(const std::shared_ptr<Exchange> &exchange) {
        std::optional<std::vector<std::uint8_t>> bytes;
        try {
            const Frame &request = exchange->reader.frame();
            Answer answer = handler_(request);
            if (!answer.work) {
                bytes = EncodeFrame(answer.reply, MaxReplyFrameBytes);
            } else if (!takeHeldPlace()) {
                if (options_.busyReply)
                    bytes = EncodeFrame(options_.busyReply(request), MaxReplyFrameBytes);
            } else {
                const ScopeExit giveBack([this] { --held_; });
                bytes = EncodeFrame(answer.work(exchange->stop.get_token()), MaxReplyFrameBytes);
            }
        } catch (...) {
            // The server stays up whatever one request does; that peer gets no answer.
            bytes.reset();
        }
        QMetaObject::invokeMethod(
            this, [this, exchange, bytes = std::move(bytes)] { reply(exchange, bytes); }, Qt::QueuedConnection);
    }

    bool takeHeldPlace() {
        int held = held_.load();
        while (held < maxHeld_)
            if (held_.compare_exchange_weak(held, held + 1))
                return true;
        return false;
    }

    // Back on the server thread: the reply goes out, unless the connection was answered or
    // closed meanwhile; none closes it.
    void reply(const std::shared_ptr<Exchange> &exchange, const std::optional<std::vector<std::uint8_t>> &bytes) {
        if (exchange->answered)
            return;
        if (!bytes) {
            finish(exchange);
            if (exchange->socket)
                drop(exchange->socket);
            return;
        }
        send(exchange, *bytes);
    }

    void send(const std::shared_ptr<Exchange> &exchange, const std::vector<std::uint8_t> &bytes) {
        finish(exchange);
        QLocalSocket *socket = exchange->socket;
        if (!socket)
            return;
        exchange->deadline->start(options_.idleTimeoutMs);
        socket->write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
        socket->disconnectFromServer();  // after the reply has gone out
    }

    void deadlinePassed(const std::shared_ptr<Exchange> &exchange) {
        // Past the answer's deadline: its work is told to stop, and the peer is told when there
        // are words for it.
        if (exchange->asked && !exchange->answered) {
            exchange->stop.request_stop();
            if (options_.timedOutReply) {
                std::vector<std::uint8_t> bytes;
                try {
                    bytes = EncodeFrame(options_.timedOutReply(exchange->reader.frame()), MaxReplyFrameBytes);
                } catch (...) {
                }
                if (!bytes.empty()) {
                    send(exchange, bytes);
                    return;
                }
            }
        }
        finish(exchange);
        if (exchange->socket)
            drop(exchange->socket);
    }

    void finish(const std::shared_ptr<Exchange> &exchange) {
        exchange->answered = true;
        answering_.erase(exchange);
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
    const int maxHeld_;
    std::atomic<int> held_{0};
    int listenFd_ = -1;
    std::string path_;
    dev_t socketDev_ = 0;
    ino_t socketIno_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    std::set<const QObject *> open_;
    // Open connections whose request frame is not complete yet, oldest first.
    std::deque<QPointer<QLocalSocket>> incomplete_;
    // Requests with a worker and not answered yet.
    std::set<std::shared_ptr<Exchange>> answering_;
    // Last: its workers end first, while everything they use is still there.
    RequestPool pool_;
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
