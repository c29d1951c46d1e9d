#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace search {

// The indexer as Orvik runs it: `orvik-search index --idle --progress --watch` over the document
// folders, in a process of its own (no PDF is read in Orvik's). It is started again when it dies;
// the new run finds the crash marker of the file it died on and records that file as damaged. An
// indexer that stops on an error (exit 2: disk full, data folder not writable) is not restarted:
// its reason is reported.
class TIndexProcess : public QObject {
    Q_OBJECT

public:
    explicit TIndexProcess(QObject *parent = nullptr);
    ~TIndexProcess() override;

    // program: the orvik-search file; db: empty for the default place.
    void Start(const QString &program, const QStringList &folders, const QStringList &leftOut, const QString &db = {});
    // Ends the process (SIGTERM: it removes its crash marker) and waits for it.
    void Stop();
    bool Running() const { return process_.state() != QProcess::NotRunning; }

    // How often a dying indexer is started again in one session; past it, indexing stays off.
    static constexpr int kMaxRestarts = 20;

signals:
    void progress(qint64 done, qint64 total);
    // A line for the status line: the watch limit reached, an error that stopped indexing.
    void message(const QString &text);

private:
    void launch();
    void readLines();
    void finished(int exitCode, QProcess::ExitStatus status);

    QProcess process_;
    QTimer restart_;
    QString program_;
    QStringList args_;
    QByteArray pending_;
    QString lastError_;
    bool stopping_ = false;
    int restarts_ = 0;
};

}  // namespace search
