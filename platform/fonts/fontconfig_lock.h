#pragma once

#include <mutex>

namespace platform {

// fontconfig's configuration is loaded once for the process; its calls are not thread-safe, so
// every caller in this folder holds this lock.
std::mutex &FontconfigLock();

}  // namespace platform
