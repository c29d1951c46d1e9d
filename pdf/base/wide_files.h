#pragma once

#include "platform/file_stream.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// File access of the PDF library by file name. Names are UTF-8 paths here, so the library opens
// any name the system can hold; the share modes are those of platform::TFileStream.
namespace pdf {

// The library's file stream: mode 65535 creates (or empties) the file, every other mode opens an
// existing one with the access in the low two bits and the sharing in bits 4 to 7. Any failure
// raises the file-creation error with the text "Error".
class TTarnwellWideFileStream : public platform::TFileStream {
public:
    TTarnwellWideFileStream(const std::filesystem::path &name, std::uint32_t mode);
};

// The last write time as a DOS date and time (date in the high 16 bits), -1 for a missing name,
// a folder, or a time before 1980.
std::int32_t WideFileAge(const std::filesystem::path &name);
bool WideFileExists(const std::filesystem::path &name);
bool WideDeleteFile(const std::filesystem::path &name);
// The part after the last '/', and the name without it.
std::string WideExtractFileName(const std::string &name);
std::string WideExtractFilePath(const std::string &name);
// The reader opens PDF files with mode 32: read access, others may read but not write.
std::unique_ptr<platform::TStream> OpenWideFileStream(const std::filesystem::path &name, std::uint32_t mode);

}  // namespace pdf
