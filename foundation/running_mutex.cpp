/*
 * Creates the program-life mutex under its fixed name in the given runtime folder, with shared
 * ownership.
 */
#include "foundation/running_mutex.h"

namespace foundation {

platform::NamedMutex CreateRunningMutex(const std::filesystem::path &RuntimeFolder) {
    return platform::NamedMutex::Create(RuntimeFolder, kRunningMutexName, platform::NamedMutex::Ownership::Shared);
}

}  // namespace foundation
