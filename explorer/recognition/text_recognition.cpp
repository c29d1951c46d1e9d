#include "explorer/recognition/text_recognition.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>

#include "explorer/base/helper_programs.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "scan/scan_text.h"
#include "ui/html_escape.h"

namespace explorer {

TRecognitionOutcome RecogniseText(QWidget *parent, const QString &pdf, const QString &program, const QString &copy)
{
    TRecognitionOutcome outcome;
    if (program.isEmpty()) {
        outcome.ExitCode = 2;
        outcome.Messages = MissingProgramMessage(THelperProgram::TextRecognition);
        return outcome;
    }
    QProgressDialog dialog(QStringLiteral("Text wird erkannt …"), QStringLiteral("Abbrechen"), 0, 0, parent);
    dialog.setWindowTitle(QStringLiteral("Text erkennen"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);

    QProcess process;
    QEventLoop loop;
    QString pending;
    static const QRegularExpression progressLine(QStringLiteral("^Seite (\\d+) von (\\d+)$"));
    QObject::connect(&process, &QProcess::readyReadStandardError, &dialog, [&] {
        pending += QString::fromUtf8(process.readAllStandardError());
        for (qsizetype end = pending.indexOf(u'\n'); end >= 0; end = pending.indexOf(u'\n')) {
            const QString line = pending.left(end);
            pending.remove(0, end + 1);
            const QRegularExpressionMatch match = progressLine.match(line);
            if (match.hasMatch()) {
                dialog.setMaximum(match.captured(2).toInt());
                dialog.setValue(match.captured(1).toInt() - 1);
                dialog.setLabelText(QStringLiteral("Seite %1 von %2 wird erkannt …").arg(match.captured(1), match.captured(2)));
            } else if (!line.isEmpty()) {
                outcome.Messages += line + u'\n';
            }
        }
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &process, [&] {
        outcome.Cancelled = true;
        dialog.setLabelText(QStringLiteral("Wird abgebrochen …"));
        process.terminate();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
    });
    QStringList args = copy.isEmpty() ? QStringList{QStringLiteral("--in-place"), QStringLiteral("--progress"), pdf}
                                      : QStringList{QStringLiteral("--progress"), QStringLiteral("--force"), pdf,
                                                    QStringLiteral("-o"), copy};
    // The languages set for recognition ("Texterkennung einstellen") serve this road too.
    const std::string languages = foundation::ReadUserModeString(scan::kLanguagesKey, ocr::kDefaultLanguages);
    if (!languages.empty() && languages != ocr::kDefaultLanguages) args = QStringList{QStringLiteral("--lang"), platform::toQString(languages)} + args;
    process.start(program, args);
    dialog.show();
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart) loop.exec();
    if (process.error() == QProcess::FailedToStart) {
        outcome.ExitCode = 2;
        outcome.Messages = QStringLiteral("orvik-ocr startet nicht: ") + process.errorString();
        return outcome;
    }
    pending += QString::fromUtf8(process.readAllStandardError());
    if (!pending.trimmed().isEmpty() && !progressLine.match(pending.trimmed()).hasMatch()) outcome.Messages += pending;
    outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 2;
    return outcome;
}

QString RecognitionMessage(const TRecognitionOutcome &outcome)
{
    if (outcome.Cancelled) return {};
    QString details = ui::HtmlQuote(outcome.Messages.trimmed());
    details.replace(u'\n', QStringLiteral("<br>"));
    details.replace(QStringLiteral("orvik-ocr: "), QString());
    switch (outcome.ExitCode) {
    case 0:
        return QStringLiteral("Der Text wurde erkannt.") + (details.isEmpty() ? QString() : QStringLiteral("<br>") + details);
    case 3:
        return QStringLiteral("<b>Nicht auf jeder Seite wurde Text erkannt:</b><br>") + details;
    case kRecognitionRefused:
        return QStringLiteral("<b>Die Datei wird nicht verändert:</b><br>") + details +
               QStringLiteral("<br><br>Den erkannten Text stattdessen in eine Kopie schreiben (Speichern unter)?");
    default:
        return QStringLiteral("<b>Fehler:<br></b>") + details;
    }
}

QString RecognitionCopyName(const QString &pdf)
{
    const QFileInfo file(pdf);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(" mit Text.pdf"));
}

}  // namespace explorer
