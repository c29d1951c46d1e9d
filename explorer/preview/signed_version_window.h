#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class QTemporaryFile;

// "Signierte Fassung anzeigen": the revision a signature covers, which is the file's bytes up to
// the end of its signed range, shown read-only in a preview of its own. The bytes go into a
// private copy (0600, in the user's temporary folder), so that nothing appended to the file since
// can reach what is shown; the copy goes with the window.
namespace explorer {

// A private copy of the first end bytes of file in folder; null with why (German) when the file is
// shorter or cannot be read or written.
std::unique_ptr<QTemporaryFile> SignedRevisionCopy(const std::filesystem::path &file, std::int64_t end,
                                                   const std::filesystem::path &folder, QString &why);

class TSignedVersionWindow : public QDialog {
    Q_OBJECT
public:
    // Makes the preview of the file at path in parent.
    using PreviewMaker = std::function<QWidget *(const QString &path, QWidget *parent)>;

    // copy: the signed revision's private copy, which the window owns from now on.
    TSignedVersionWindow(std::unique_ptr<QTemporaryFile> copy, const QString &title, const PreviewMaker &makePreview,
                         QWidget *parent);
    ~TSignedVersionWindow() override;

    QWidget *Preview() const { return preview_; }
    // The private copy shown.
    QString CopyPath() const;

private:
    std::unique_ptr<QTemporaryFile> copy_;
    QWidget *preview_ = nullptr;
};

}  // namespace explorer
