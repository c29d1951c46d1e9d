#include "scan/scan_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QWidget>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/jpeg_image.h"
#include "platform/file_fault.h"
#include "platform/folders.h"
#include "platform/qt/lanczos.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "scan/dib_graphic.h"
#include "scan/scan_dib.h"
#include "scan/scanner.h"
#include "scan/twain_dialogs.h"
#include "ui/message_box.h"

namespace scan {

namespace {

[[noreturn]] void RaiseFileError(const std::string &what, const std::string &name, int error)
{
    throw platform::EInOutError(what + " \"" + name + "\": " + std::generic_category().message(error), error);
}

// Writes bytes into a new file (never through an existing one or a link).
void WriteNewFile(const std::string &fileName, const std::string &bytes)
{
    if (const int fault = platform::InjectedFileFault(platform::FileOp::Create, fileName))
        RaiseFileError("Datei kann nicht erstellt werden", fileName, fault);
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) RaiseFileError("Datei kann nicht erstellt werden", fileName, errno);
    std::size_t done = 0;
    int error = platform::InjectedFileFault(platform::FileOp::Write, fileName);
    while (error == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) RaiseFileError("Datei kann nicht geschrieben werden", fileName, error);
}

std::string ReadFileBytes(const std::string &fileName)
{
    if (const int fault = platform::InjectedFileFault(platform::FileOp::Open, fileName))
        RaiseFileError("Datei kann nicht geöffnet werden", fileName, fault);
    QFile file(platform::toQString(fileName));
    if (!file.open(QIODevice::ReadOnly)) RaiseFileError("Datei kann nicht geöffnet werden", fileName, ENOENT);
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

std::string BmpBytes(const QImage &bitmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
        throw platform::Exception("Bitmap kann nicht gespeichert werden");
    return bytes.toStdString();
}

void SaveBmpFile(const QImage &bitmap, const std::string &fileName, bool replace)
{
    if (replace) std::filesystem::remove(fileName);
    WriteNewFile(fileName, BmpBytes(bitmap));
}

QImage LoadBmpFile(const std::string &fileName)
{
    const std::string bytes = ReadFileBytes(fileName);
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        throw platform::Exception("Bitmap kann nicht gelesen werden: " + fileName);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Kinds 0 to 17, row by row, top row first.
constexpr TFilterKernel kKernels[] = {
    {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1},  {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1},
    {{1, 1, 1, 1, -2, 1, -1, -1, -1}, 1},      {{-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8},
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},      {{1, 0, 1, 0, 0, 0, 1, 0, -2}, 1},
    {{2, 2, 2, 2, 0, 2, 2, 2, 2}, 16},         {{3, 3, 3, 3, 8, 3, 3, 3, 3}, 32},
    {{0, 1, 0, 1, -4, 1, 0, 1, 0}, 1},         {{1, -2, 1, -2, 4, -2, 1, -2, 1}, 1},
    {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1},      {{-1, -1, -1, 1, -2, 1, 1, 1, 1}, 1},
    {{1, 2, 1, 0, 0, 0, -1, -2, -1}, 1},       {{1, 0, -1, 2, 0, -2, 1, 0, -1}, 1},
    {{1, 1, 1, 0, 0, 0, -1, -1, -1}, 1},       {{1, 0, -1, 1, 0, -1, 1, 0, -1}, 1},
    {{-1, -1, -1, -1, 7, -1, -1, -1, -1}, 1},  {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},
};

constexpr int kSharpenKind = 3;

}  // namespace

TScratchFolder::TScratchFolder()
{
    std::string pattern = (platform::SystemTempFolder() / "scan-XXXXXX").string();
    if (const int fault = platform::InjectedFileFault(platform::FileOp::MakeDir, pattern))
        RaiseFileError("Ordner kann nicht erstellt werden", pattern, fault);
    // mkdtemp creates the folder exclusively with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) RaiseFileError("Ordner kann nicht erstellt werden", pattern, errno);
    path_ = pattern + "/";
}

TScratchFolder::~TScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TImageReader::TImageReader(TScanOptions options) : Folder(std::make_unique<TScratchFolder>()), Options(options) {}

void TImageReader::StorePage(platform::HGLOBAL dib, std::uint16_t xRes, std::uint16_t yRes, int)
{
    QImage page;
    {
        TDibGraphic graphic;
        graphic.LoadFromDibHandle(dib);
        graphic.SetXDpi(xRes);
        graphic.SetYDpi(yRes);
        page = graphic.ToImage();
    }
    StorePicture(page);
}

void TImageReader::StartDocument(std::string name)
{
    ++SeparatorSheets;
    const int current = static_cast<int>(DocumentNames.size()) - 1;
    const bool empty = PageDocument.empty() || PageDocument.back() != current;
    // Sheets back to back make no empty document; the last one with a text names the next.
    if (!empty) DocumentNames.push_back(std::move(name));
    else if (!name.empty()) DocumentNames.back() = std::move(name);
}

void TImageReader::StorePicture(const QImage &page)
{
    if (Separators != skNone) {
        const int dpi = page.dotsPerMeterX() > 0 ? static_cast<int>(page.dotsPerMeterX() * 0.0254 + 0.5) : 200;
        TSeparatorSheet sheet = FindSeparatorSheet(page, dpi, Separators);
        if (sheet.Found) {
            StartDocument(std::move(sheet.Text));
            return;
        }
    }
    MaxWidth = kMaxPageWidth;
    QImage target = LimitPageWidth(page, MaxWidth);
    // The sharpening works on the bitmap in memory: the file round trip of the filter would give
    // the same pixels at the cost of a page-sized write and read.
    if (Options & soSharpen) TG32SpezialFilter::ApplyFilter(kSharpenKind, target);
    const std::string name = Folder->Path() + std::to_string(PageCounter) + ((Options & soJpeg) ? ".JPG" : ".BMP");
    if (Options & soJpeg) SaveJpegFile(target, name);
    else SaveBmpFile(target, name, false);
    ++PageCounter;
    PageFiles.push_back(name);
    PageDocument.push_back(static_cast<int>(DocumentNames.size()) - 1);
    if (Recognition != nullptr) Recognised.push_back(Recognition->Submit(ToScanDib(target)));
}

bool ScanPagesToFiles(TPageFiles &Files, TScanOptions Options, int Resolution)
{
    // The user chooses the scanner and sets it up in our dialogs for as long as the run lasts.
    TTwainDialogs dialogs;
    platform::twain::SetTwainHost(&dialogs);
    const platform::ScopeExit plainHost([] { platform::twain::SetTwainHost(nullptr); });
    return ScanPagesToFiles(ScannerInstance(), Files, Options, Resolution);
}

bool ScannerFound(TScanner &scanner)
{
    bool found = false;
    try {
        found = scanner.SourceManagerAvailable() && !scanner.SourceNames().empty();
    } catch (const std::exception &) {
    }
    try {
        scanner.UnloadSourceManager();
    } catch (const std::exception &) {
    }
    if (!found) ui::ShowMessageBox(QStringLiteral("Es wurde <b>kein Scanner</b> gefunden."));
    return found;
}

bool ScanPagesToFiles(TScanner &scanner, TPageFiles &Files, TScanOptions Options, int Resolution)
{
    scanner.SetProductName("Kestrim Scanning");
    scanner.ParentWindow = QApplication::activeWindow();
    struct Unload {
        TScanner &s;
        ~Unload() { s.UnloadSourceManager(); }
    } unload{scanner};
    try {
        if (!scanner.SourceManagerAvailable()) {
            ui::ShowMessageBox(QStringLiteral("Es wurde <b>kein Scanner</b> gefunden."));
            return false;
        }
        if (!scanner.SelectSource()) return false;
        TImageReader reader(Options);
        reader.Recognition = Files.Recognition;
        reader.Separators = Files.Separators;
        scanner.SetXResolution(static_cast<std::uint16_t>(Resolution));
        scanner.SetYResolution(static_cast<std::uint16_t>(Resolution));
        scanner.SetImageFormat(Files.ImageFormat);
        scanner.OpenSource();
        struct Close {
            TScanner &s;
            ~Close() { s.CloseSource(); }
        } close{scanner};
        scanner.Acquire(0, [&reader](platform::HGLOBAL dib, std::uint16_t x, std::uint16_t y, int arg) {
            reader.StorePage(dib, x, y, arg);
        });
        const bool result = reader.PageCounter > 0;
        Files.Files = std::move(reader.PageFiles);
        Files.Folder = std::move(reader.Folder);
        Files.Recognised = std::move(reader.Recognised);
        if (reader.SeparatorSheets > 0) {
            Files.Document = std::move(reader.PageDocument);
            Files.DocumentNames = std::move(reader.DocumentNames);
        }
        return result;
    } catch (const ETwainErrorCancel &) {
        return false;
    }
}

QSize LimitedPageSize(QSize page, int maxWidth)
{
    if (page.width() <= maxWidth) return page;
    const std::int64_t height = std::int64_t{maxWidth} * page.height() / page.width();
    return {maxWidth, static_cast<int>(std::max<std::int64_t>(height, 1))};
}

QImage LimitPageWidth(const QImage &page, int maxWidth)
{
    const QSize size = LimitedPageSize(page.size(), maxWidth);
    if (size == page.size()) return page.convertToFormat(QImage::Format_RGB32);
    return platform::LanczosResample(page, size).convertToFormat(QImage::Format_RGB32);
}

const TFilterKernel &FilterKernel(int Kind)
{
    if (Kind < 0 || Kind >= static_cast<int>(std::size(kKernels)))
        throw platform::EArgumentError("Unbekannte Filterart " + std::to_string(Kind));
    return kKernels[Kind];
}

int ClampByte(int Value) { return Value > 254 ? 255 : Value < 1 ? 0 : Value; }

void Convolve3x3(const std::array<int, 9> &Kernel, std::uint16_t Divisor, QImage &Bitmap)
{
    if (Divisor == 0) throw platform::EArgumentError("Divisor 0");
    if (Bitmap.format() != QImage::Format_RGB32 && Bitmap.format() != QImage::Format_ARGB32)
        Bitmap = Bitmap.convertToFormat(QImage::Format_RGB32);
    const int w = Bitmap.width(), h = Bitmap.height();
    if (w < 3 || h < 3) return;
    const QImage copy = Bitmap.copy();
    for (int y = 1; y < h - 1; ++y) {
        const QRgb *rows[3] = {reinterpret_cast<const QRgb *>(copy.constScanLine(y - 1)),
                               reinterpret_cast<const QRgb *>(copy.constScanLine(y)),
                               reinterpret_cast<const QRgb *>(copy.constScanLine(y + 1))};
        auto *out = reinterpret_cast<QRgb *>(Bitmap.scanLine(y));
        for (int x = 1; x < w - 1; ++x) {
            int r = 0, g = 0, b = 0;
            for (int ky = 0; ky < 3; ++ky)
                for (int kx = 0; kx < 3; ++kx) {
                    const int k = Kernel[static_cast<std::size_t>(ky * 3 + kx)];
                    const QRgb p = rows[ky][x - 1 + kx];
                    r += k * qRed(p);
                    g += k * qGreen(p);
                    b += k * qBlue(p);
                }
            out[x] = qRgba(ClampByte(r / Divisor), ClampByte(g / Divisor), ClampByte(b / Divisor), 255);
        }
    }
}

void MatchBitmapSize(QImage *Dest, const QImage *Source)
{
    if (Source == nullptr) throw platform::Exception("The source is nil");
    if (Dest == nullptr) throw platform::Exception("Destination is nil");
    if (Dest->size() != Source->size()) *Dest = QImage(Source->size(), QImage::Format_RGB32);
}

void TG32SpezialFilter::ApplyFilter(int Kind, const std::string &FileName)
{
    if (Kind == kKeepFileKind) return;
    const TFilterKernel &kernel = FilterKernel(Kind);
    source_ = LoadBmpFile(FileName);
    MatchBitmapSize(&work_, &source_);
    work_ = source_.copy();
    Convolve3x3(kernel.Weights, kernel.Divisor, work_);
    SaveBmpFile(work_, FileName, true);
}

void TG32SpezialFilter::ApplyFilter(int Kind, QImage &Bitmap)
{
    if (Kind == kKeepFileKind) return;
    const TFilterKernel &kernel = FilterKernel(Kind);
    Convolve3x3(kernel.Weights, kernel.Divisor, Bitmap);
}

void SaveJpegFile(const QImage &bitmap, const std::string &fileName)
{
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
    pdf::TPDFBitmap pixels(rgb.width(), rgb.height());
    if (pixels.Empty()) throw platform::Exception("Bild zu groß für JPEG: " + fileName);
    // Both hold B, G, R, X bytes per pixel on this little-endian machine.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(pixels.Row(y), rgb.constScanLine(y), static_cast<std::size_t>(pixels.Stride()));
    pdf::TPDFJPEGImage jpeg;
    jpeg.Assign(pixels);
    std::string bytes;
    jpeg.SaveToStream(bytes);
    WriteNewFile(fileName, bytes);
}

}  // namespace scan
