/*
 * Runs the indexer as a child process and turns its output into signals. Start builds the argument
 * list and calls launch; readLines turns complete stdout lines into progress and message signals,
 * and a stderr handler keeps the last prefixed error line. After each exit, finished either does
 * nothing (Stop asked for it, or exit 0), reports exit 2 without restarting, or queues a relaunch
 * through the single-shot restart_ timer. Stop sets stopping_ before ending the child, so the exit
 * it causes is not taken for a crash.
 */
#include "search/ui/index_process.h"

namespace search {

namespace {

constexpr int kRestartDelayMs = 1000;
// Stop waits this long after terminate and again after kill, so a hung child blocks the calling
// thread for at most 10 s.
constexpr int kStopWaitMs = 5000;
// Exit code of an indexer that stopped on an error: finished reports it and does not restart.
constexpr int kStoppedOnError = 2;

}  // namespace

TIndexProcess::TIndexProcess(QObject *parent) : QObject(parent) {
    restart_.setSingleShot(true);
    restart_.setInterval(kRestartDelayMs);
    connect(&restart_, &QTimer::timeout, this, &TIndexProcess::launch);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &TIndexProcess::readLines);
    // Only prefixed lines count, and the last one in a chunk wins; mid(14) drops the 14-byte
    // prefix.
    connect(&process_, &QProcess::readyReadStandardError, this, [this] {
        const QList<QByteArray> lines = process_.readAllStandardError().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("orvik-search: "))
                lastError_ = QString::fromUtf8(line.mid(14));
    });
    connect(&process_, &QProcess::finished, this, &TIndexProcess::finished);
    // Only FailedToStart is reported here; QProcess emits no finished for it, so such a program is
    // not retried.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            emit message(QStringLiteral("Index aus: %1 startet nicht").arg(program_));
    });
}

TIndexProcess::~TIndexProcess() { Stop(); }

void TIndexProcess::Start(const QString &program, const QStringList &folders, const QStringList &leftOut,
                          const QString &db) {
    Stop();
    program_ = program;
    // Options first, folders last. For example, db "/x", leftOut {"a"} and folders {"f"} give:
    // index --idle --progress --watch --db /x --leave-out a f.
    args_ = QStringList{QStringLiteral("index"), QStringLiteral("--idle"), QStringLiteral("--progress"),
                        QStringLiteral("--watch")};
    if (!db.isEmpty())
        args_ << QStringLiteral("--db") << db;
    for (const QString &folder : leftOut)
        args_ << QStringLiteral("--leave-out") << folder;
    args_ << folders;
    // Reset after Stop, which set stopping_; otherwise every exit of this run would be ignored.
    stopping_ = false;
    restarts_ = 0;
    launch();
}

void TIndexProcess::Stop() {
    stopping_ = true;
    restart_.stop();
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs)) {
        process_.kill();
        process_.waitForFinished(kStopWaitMs);
    }
}

void TIndexProcess::launch() {
    // A partial line and an error left from a previous run must not mix into this one.
    pending_.clear();
    lastError_.clear();
    process_.start(program_, args_);
}

void TIndexProcess::readLines() {
    pending_ += process_.readAllStandardOutput();
    // The increment removes each consumed line. A trailing partial line stays in pending_ for the
    // next read: "progress 3 10\nmess" emits progress(3, 10) and keeps "mess".
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1)) {
        const QByteArray line = pending_.left(end);
        if (line.startsWith("progress ")) {
            const QList<QByteArray> parts = line.split(' ');
            // Needs exactly three space-separated fields; a field that is not a number becomes 0.
            if (parts.size() == 3)
                emit progress(parts[1].toLongLong(), parts[2].toLongLong());
        } else if (line.startsWith("message ")) {
            emit message(QString::fromUtf8(line.mid(8)));
        }
    }
}

void TIndexProcess::finished(int exitCode, QProcess::ExitStatus status) {
    if (stopping_)
        return;
    if (status == QProcess::NormalExit && exitCode == kStoppedOnError) {
        emit message(lastError_.isEmpty() ? QStringLiteral("Index angehalten") : lastError_);
        return;
    }
    if (status == QProcess::NormalExit && exitCode == 0)
        return;
    // Pre-increment: 20 relaunches are allowed, and the 21st death ends it. Only Start resets the
    // count.
    if (++restarts_ > kMaxRestarts) {
        emit message(QStringLiteral("Index angehalten: das Indexprogramm endet immer wieder"));
        return;
    }
    restart_.start();
}

}  // namespace search
