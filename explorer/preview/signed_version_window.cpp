#include "explorer/preview/signed_version_window.h"

#include "platform/qt/qstr.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <vector>

namespace explorer {

std::unique_ptr<QTemporaryFile> SignedRevisionCopy(const std::filesystem::path &file, std::int64_t end,
                                                   const std::filesystem::path &folder, QString &why)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || end <= 0 || static_cast<std::uintmax_t>(end) > size) {
        why = QStringLiteral("Die signierte Fassung ist in der Datei nicht mehr vorhanden.");
        return nullptr;
    }
    // QTemporaryFile makes its file for the owner alone and removes it when it goes.
    auto copy = std::make_unique<QTemporaryFile>(platform::toQString(folder / "Signierte-Fassung-XXXXXX.pdf"));
    std::ifstream in(file, std::ios::binary);
    if (!in || !copy->open()) {
        why = QStringLiteral("Die signierte Fassung lässt sich nicht kopieren.");
        return nullptr;
    }
    std::vector<char> buffer(std::size_t(1) << 20);
    for (std::int64_t left = end; left > 0;) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::int64_t>(left, std::int64_t(buffer.size())));
        if (!in.read(buffer.data(), chunk) || copy->write(buffer.data(), chunk) != chunk) {
            why = QStringLiteral("Die signierte Fassung lässt sich nicht kopieren.");
            return nullptr;
        }
        left -= chunk;
    }
    if (!copy->flush()) {
        why = QStringLiteral("Die signierte Fassung lässt sich nicht kopieren.");
        return nullptr;
    }
    copy->close();
    return copy;
}

TSignedVersionWindow::TSignedVersionWindow(std::unique_ptr<QTemporaryFile> copy, const QString &title,
                                           const PreviewMaker &makePreview, QWidget *parent)
    : QDialog(parent), copy_(std::move(copy))
{
    setObjectName(QStringLiteral("SignedVersionWindow"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    preview_ = makePreview(QFileInfo(copy_->fileName()).absoluteFilePath(), this);
    layout->addWidget(preview_);
    resize(700, 800);
}

// The preview and its requests go before the copy they read.
TSignedVersionWindow::~TSignedVersionWindow()
{
    delete preview_;
}

QString TSignedVersionWindow::CopyPath() const { return copy_->fileName(); }

}  // namespace explorer
