#pragma once

#include "explorer/service/document_service.h"
#include "explorer/service/file_version.h"

#include <filesystem>
#include <map>
#include <string>

// The page images of Orvik's previews: from the cache folder while they are valid (made of the
// file as it is now), otherwise asked of the render server through the document service, whose
// pageArrived answers both ways.
namespace explorer {

class TThreadedFilePreview {
public:
    // cacheFolder: where page images go ("FilePreview" in the temporary folder by default).
    explicit TThreadedFilePreview(TDocumentService &service, std::filesystem::path cacheFolder = {});
    // Deletes the cache folder unless KeepCache is set.
    ~TThreadedFilePreview();
    TThreadedFilePreview(const TThreadedFilePreview &) = delete;
    TThreadedFilePreview &operator=(const TThreadedFilePreview &) = delete;

    // On the main thread; returns at once. The answer arrives as the service's pageArrived; only
    // the newest request of the service is answered. ImageFile is filled in here.
    void RequestPageImage(TPageImageRequest request);
    void RequestPageImage(const std::string &path, int page, int dpi, const std::string &findText, int timeoutMs,
                          const std::string &password = {});

    // Forgets which pages were rendered: every page is asked of the server again.
    void ClearTimes() { versions_.clear(); }
    int TimeCount() const { return static_cast<int>(versions_.size()); }
    const std::filesystem::path &CacheFolder() const { return cacheFolder_; }
    // The page-image file of a page of the file as it is now: the ElfHash of the path text, the
    // tag of the file's version and the page number; a page at another resolution than 72 DPI has
    // it in its name too ("<hash>.<version>.<page>.<dpi>dpi.jpg"). A file changed on disk gets new
    // names, so neither an image of its old state nor a render of it still under way can stand
    // for the new one.
    std::string PageImageName(const std::string &path, int page, int dpi = kPageDpi) const;

    bool KeepCache = false;

private:
    std::string pageImageName(const std::string &path, const TFileVersion &version, int page, int dpi) const;

    TDocumentService &service_;
    std::filesystem::path cacheFolder_;
    // The PDF's version at the last request that went to the server, by exact path.
    std::map<std::string, TFileVersion> versions_;
    // Which PDF, in which version, each page image was last asked for: two paths (or versions)
    // with one hash share file names.
    struct ImageOwner {
        std::string path;
        TFileVersion version;
    };
    std::map<std::string, ImageOwner> imageOwners_;
};

}  // namespace explorer
