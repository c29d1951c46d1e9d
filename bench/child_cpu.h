#pragma once

// What the bench programs that run other programs share: quoting for the shell and CPU time.

#include <sys/resource.h>

#include <string>

namespace bench {

inline std::string shellQuote(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// CPU ms (user + system) of this process (RUSAGE_SELF) or of its finished children
// (RUSAGE_CHILDREN): on a loaded machine wall time measures the neighbours.
inline double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace bench
