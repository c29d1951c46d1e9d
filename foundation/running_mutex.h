#pragma once

#include "platform/folders.h"
#include "platform/named_mutex.h"

#include <filesystem>

namespace foundation {

// The program-life mutex: held by the explorer from start to end so that other programs can see
// that it runs. Every running explorer holds it at once; nothing in the system opens it. The
// caller keeps the handle for the program's life; dropping it is CloseRunningMutex.
platform::NamedMutex CreateRunningMutex(const std::filesystem::path &RuntimeFolder = platform::RuntimeFolder());

// The mutex's fixed name.
inline constexpr const char *kRunningMutexName = "Global\\{7C3E51B2-94D8-4F6A-A1E0-2B9D6C48F713}";

}  // namespace foundation
