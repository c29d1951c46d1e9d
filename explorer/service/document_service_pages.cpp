#include "explorer/service/document_service_pages.h"

#include "foundation/folders.h"
#include "foundation/str_utils.h"

#include <system_error>

namespace explorer {

TThreadedFilePreview::TThreadedFilePreview(TDocumentService &service, std::filesystem::path cacheFolder)
    : service_(service),
      cacheFolder_(cacheFolder.empty() ? std::filesystem::path(foundation::GetTempDirFolder("FilePreview"))
                                       : std::move(cacheFolder))
{
    std::error_code ec;
    std::filesystem::create_directories(cacheFolder_, ec);
}

TThreadedFilePreview::~TThreadedFilePreview()
{
    if (KeepCache) return;
    std::error_code ec;
    std::filesystem::remove_all(cacheFolder_, ec);
}

std::string TThreadedFilePreview::PageImageName(const std::string &path, int page, int dpi) const
{
    return pageImageName(path, FileVersionOf(path), page, dpi);
}

std::string TThreadedFilePreview::pageImageName(const std::string &path, const TFileVersion &version, int page,
                                                int dpi) const
{
    const std::string resolution = dpi == kPageDpi ? std::string() : "." + std::to_string(dpi) + "dpi";
    return (cacheFolder_ / (std::to_string(foundation::ElfHash(path)) + "." + VersionTag(version) + "." +
                            std::to_string(page) + resolution + ".jpg"))
        .string();
}

void TThreadedFilePreview::RequestPageImage(const std::string &path, int page, int dpi, const std::string &findText,
                                            int timeoutMs, const std::string &password)
{
    TPageImageRequest request;
    request.PDFFileName = path;
    request.Page = page;
    request.Dpi = dpi;
    request.FindText = findText;
    request.TimeoutMs = timeoutMs;
    request.Password = password;
    RequestPageImage(std::move(request));
}

void TThreadedFilePreview::RequestPageImage(TPageImageRequest request)
{
    const std::string &path = request.PDFFileName;
    const TFileVersion version = FileVersionOf(path);
    const bool readable = version != TFileVersion{};
    request.ImageFile = pageImageName(path, version, request.Page, request.Dpi);
    const std::string &image = request.ImageFile;
    std::error_code ec;
    if (readable && std::filesystem::is_regular_file(image, ec)) {
        auto known = versions_.find(path);
        auto owner = imageOwners_.find(image);
        if (known != versions_.end() && known->second == version && owner != imageOwners_.end() &&
            owner->second.path == path && owner->second.version == version) {
            TFilePreviewRecord cached;
            cached.TempFileName = image;
            cached.PDFFileName = path;
            cached.Dpi = request.Dpi;
            service_.AnswerPage(std::move(cached));
            return;
        }
    }
    // The pages of the file's older states are of no use any more.
    for (auto it = imageOwners_.begin(); it != imageOwners_.end();) {
        if (it->second.path == path && it->second.version != version) {
            std::filesystem::remove(it->first, ec);
            it = imageOwners_.erase(it);
        } else {
            ++it;
        }
    }
    // A page image of another file with the same hashes must not be taken for this one if this
    // render fails.
    std::filesystem::remove(image, ec);
    if (readable) versions_[path] = version;
    imageOwners_[image] = {path, version};
    // The render server makes no folders; the main window's client removes this one when it goes,
    // while the views that share it may still ask for pages.
    std::filesystem::create_directories(cacheFolder_, ec);
    service_.RequestPage(std::move(request));
}

}  // namespace explorer
