#pragma once

// Runs a command as a whole process and reads what GNU time measured of it: the way to compare
// this project's programs with other tools, both paying for start-up, loading and writing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "child_cpu.h"

namespace bench {

struct ProcessCost {
    bool ok = false;
    double wallMs = 0, cpuMs = 0;  // cpu: user + system
    double peakMB = 0;
};

inline bool haveGnuTime() { return std::system("test -x /usr/bin/time") == 0; }

// The command's cost; its output goes to /dev/null. ok is false when it exits non-zero.
inline ProcessCost runMeasured(const std::string &command) {
    const std::string report = "/tmp/bench_time_" + std::to_string(getpid());
    const std::string line = "/usr/bin/time -f '%e %U %S %M' -o " + shellQuote(report) + " " + command +
                             " >/dev/null 2>&1";
    ProcessCost cost;
    cost.ok = std::system(line.c_str()) == 0;
    std::ifstream in(report);
    std::string word;
    std::vector<std::string> words;
    while (in >> word)
        words.push_back(word);
    std::remove(report.c_str());
    // A failing command makes GNU time write "Command exited with non-zero status N" first.
    if (words.size() < 4)
        return ProcessCost{};
    const std::size_t at = words.size() - 4;
    cost.wallMs = std::atof(words[at].c_str()) * 1000;
    cost.cpuMs = (std::atof(words[at + 1].c_str()) + std::atof(words[at + 2].c_str())) * 1000;
    cost.peakMB = std::atof(words[at + 3].c_str()) / 1024;
    return cost;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value 90 % of the set lies at or below (nearest rank).
inline double p90(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t rank = (v.size() * 9 + 9) / 10;
    return v[std::min(v.size(), std::max<std::size_t>(rank, 1)) - 1];
}

// The median cost of repeated runs, field by field (peak memory: the largest).
inline ProcessCost medianCost(const std::vector<ProcessCost> &runs) {
    std::vector<double> wall, cpu;
    ProcessCost out;
    out.ok = !runs.empty();
    for (const ProcessCost &r : runs) {
        out.ok = out.ok && r.ok;
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        out.peakMB = std::max(out.peakMB, r.peakMB);
    }
    out.wallMs = median(wall);
    out.cpuMs = median(cpu);
    return out;
}

}  // namespace bench
