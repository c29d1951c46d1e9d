#pragma once

#include <string>

#include "platform/date_time.h"

namespace pdfwriter {

// The document information; Producer stays the writer's own.
struct TPDFDocInfo {
    std::string Author = "Windows 9x/NT/2000/XP User";
    std::string Creator = "Brindoll program";
    std::string Keywords = "Brindoll";
    std::string Subject = "None";
    std::string Title = "No Title";
    std::string Producer = "Brindoll 3.x";
    platform::TDateTime CreationDate = platform::Now();
    int ObjectNumber = 0;
};

}  // namespace pdfwriter
