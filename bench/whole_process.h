#pragma once

// Runs a command as a whole process and measures it: the way to compare this project's programs
// with other tools, both paying for start-up, loading and writing.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_cpu.h"

namespace bench {

struct ProcessCost {
    bool ok = false;
    double wallMs = 0, cpuMs = 0;  // cpu: user + system
    double peakMB = 0;
};

// The command's cost, measured by wait4 on the process itself (microseconds and its own peak RSS):
// the shell execs the command, so no wrapper program runs inside the measured job and only the
// shell's start is counted with it. Its output goes to /dev/null; ok is false when it exits non-zero.
inline ProcessCost runMeasured(const std::string &command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return ProcessCost{};
    ProcessCost cost;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    cost.peakMB = usage.ru_maxrss / 1024.0;
    return cost;
}

// The machine's load averages (1, 5 and 15 minutes) and its cores, to print beside the figures.
inline std::string machineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen + " on " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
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
