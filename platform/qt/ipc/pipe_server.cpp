#include "platform/qt/ipc/pipe_server.h"

#include "platform/qt/qstr.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::ipc {

std::optional<uid_t> PeerUid(int socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

class PipeServer::Worker : public QObject {
public:
    Worker(const RequestHandler &handler, const Options &options) : handler_(handler), options_(options) {}

    bool listen(const QString &path, QString &error) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(path);
        if (!server_->listen(path)) {
            error = server_->errorString();
            delete server_;
            server_ = nullptr;
            return false;
        }
        connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
        return true;
    }

private:
    void accept() {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            if (open_ >= options_.maxConnections || options_.peerUid(static_cast<int>(socket->socketDescriptor())) != ::geteuid()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++open_;
            connect(socket, &QObject::destroyed, this, [this] { --open_; });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // One deadline for the whole exchange: a peer that sends too slowly, or never reads
            // its reply, cannot hold the connection.
            auto *deadline = new QTimer(socket);
            deadline->setSingleShot(true);
            connect(deadline, &QTimer::timeout, socket, [socket] { drop(socket); });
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

    static void drop(QLocalSocket *socket) {
        socket->abort();
        socket->deleteLater();
    }

    RequestHandler handler_;
    Options options_;
    QLocalServer *server_ = nullptr;
    int open_ = 0;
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
    const QString path = toQString(socketPath);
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
