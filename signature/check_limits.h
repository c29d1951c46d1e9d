#pragma once

#include <cstdint>

namespace signature {

// Caps on what one signature may make us do.
constexpr int kMaxCertificates = 64;
constexpr int kMaxChainLength = 10;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 31;

}  // namespace signature
