/*
 * Keeps trusted signing certificates as PEM files in one folder, each named after its SHA-256
 * fingerprint. The folder comes from a user-mode setting. A default folder under the user's config
 * home is created and recorded only when a certificate is first written. A certificate counts as
 * trusted exactly while its file exists: trusting writes the file, distrusting removes it.
 * Failures come back through the why parameter as German text.
 */
#include "explorer/preview/signature_trust_folder.h"

#include "foundation/user_mode.h"
#include "platform/exceptions.h"
#include "platform/folders.h"

#include <QFile>
#include <QSaveFile>

#include <cstdlib>
#include <filesystem>

namespace explorer {

namespace {

namespace fs = std::filesystem;

QString fileNameOf(const foundation::SignatureAnchor &anchor) {
    // Colons are dropped and the fingerprint is lower-cased, so trusting and checking the same
    // fingerprint always name the same file.
    return QString::fromStdString(anchor.sha256).remove(QLatin1Char(':')).toLower() + QStringLiteral(".pem");
}

QString settingsFolder() {
    return QString::fromStdString(foundation::ReadUserModeString(kSignatureTrustFolderKey, ""));
}

fs::path defaultFolder() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    // XDG_CONFIG_HOME is used when it is set and not empty; otherwise HOME/.config, and "/.config"
    // when HOME is missing or empty.
    const fs::path base = config && *config ? fs::path(config) : fs::path(home && *home ? home : "/") / ".config";
    return base / "orvik" / "Signaturvertrauen";
}

}  // namespace

// A folder already named in the settings is returned as it is, neither created nor checked.
// Otherwise the parent folders are created with their errors ignored, while EnsurePrivateFolder
// may throw. Its exception becomes the why text and an empty result. The setting is written only
// on success, so a failed attempt leaves the folder unrecorded.
QString SignatureTrustFolderForWriting(QString &why) {
    if (const QString named = settingsFolder(); !named.isEmpty())
        return named;
    const fs::path folder = defaultFolder();
    try {
        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        platform::EnsurePrivateFolder(folder);
    } catch (const std::exception &e) {
        why = QStringLiteral("Vertrauensordner %1 nicht anlegbar: %2").arg(QString::fromStdString(folder.string()),
                                                                          QString::fromUtf8(e.what()));
        return {};
    }
    foundation::WriteUserModeString(kSignatureTrustFolderKey, folder.string());
    return QString::fromStdString(folder.string());
}

bool SignatureAnchorTrusted(const foundation::SignatureAnchor &anchor) {
    const QString folder = settingsFolder();
    // With no folder recorded, or with no PEM, nothing counts as trusted.
    return !anchor.pem.empty() && !folder.isEmpty() && QFile::exists(folder + QLatin1Char('/') + fileNameOf(anchor));
}

// An empty result means the anchor may be trusted. Only a self-signed top certificate is accepted.
QString SignatureAnchorRefusal(const foundation::SignatureAnchor &anchor) {
    if (anchor.pem.empty())
        return QStringLiteral("Die Signatur nennt kein Zertifikat, dem vertraut werden könnte.");
    if (!anchor.selfSigned)
        return QStringLiteral("Die Zertifikatskette endet bei „%1“, das nicht selbst signiert ist: das Zertifikat seines "
                              "Ausstellers „%2“ fehlt in der Datei. Vertrauen Sie dem Aussteller, indem Sie sein "
                              "Zertifikat in den Vertrauensordner legen.")
            .arg(QString::fromStdString(anchor.subject), QString::fromStdString(anchor.issuer));
    return {};
}

bool TrustSignatureAnchor(const foundation::SignatureAnchor &anchor, QString &why) {
    why = SignatureAnchorRefusal(anchor);
    if (!why.isEmpty())
        return false;
    const QString folder = SignatureTrustFolderForWriting(why);
    if (folder.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    QSaveFile file(folder + QLatin1Char('/') + fileNameOf(anchor));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(anchor.pem.data(), qint64(anchor.pem.size())) != qint64(anchor.pem.size()) || !file.commit()) {
        why = QStringLiteral("Zertifikat nicht gespeichert: %1").arg(file.errorString());
        return false;
    }
    return true;
}

bool DistrustSignatureAnchor(const foundation::SignatureAnchor &anchor, QString &why) {
    const QString path = settingsFolder() + QLatin1Char('/') + fileNameOf(anchor);
    // A file that is already gone counts as a failure too.
    if (!QFile::remove(path)) {
        why = QStringLiteral("Zertifikat %1 nicht entfernt").arg(path);
        return false;
    }
    return true;
}

}  // namespace explorer
