// process_pairs [--runs N] JOBS
//   Runs pairs of whole processes, ours against another tool doing the same job, and prints per job
//   the median and p90 of each side's CPU (user + system), wall time and peak memory, the size of
//   what each wrote, and the ratios ours / theirs; then per kind of job the median, p90 and pooled
//   ratios. JOBS is a file of lines "kind<TAB>name<TAB>our command<TAB>our output<TAB>their
//   command<TAB>their output" (an output "-" is the command's standard output, counted and thrown
//   away; commands run through /bin/sh). Every run does all jobs in turn, the two sides of a pair
//   back to back in alternating order, so that a change of the machine's load hits both alike.
//   Each process is measured by wait4 (microseconds and its own peak RSS), not by a wrapper program.

#include "command_line.h"
#include "whole_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Side {
    std::string command, output;
    std::vector<double> cpu, wall, rss, size;
    bool failed = false;
};

struct Job {
    std::string kind, name;
    Side side[2];  // ours, theirs
};

// The file's size in bytes, 0 when it is missing.
double fileSize(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

// Runs the side's command once and appends what it cost.
void runOnce(Side &side) {
    const std::string sink = "/tmp/process_pairs_" + std::to_string(getpid()) + ".out";
    if (side.output != "-")
        std::remove(side.output.c_str());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(side.output == "-" ? sink.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(null, 2);
        // exec: the shell becomes the program, so its own cost is only its start.
        execl("/bin/sh", "sh", "-c", ("exec " + side.command).c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        side.failed = true;
        return;
    }
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    side.failed = side.failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    side.cpu.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
    side.wall.push_back(wall);
    side.rss.push_back(usage.ru_maxrss / 1024.0);
    side.size.push_back(fileSize(side.output == "-" ? sink : side.output));
    std::remove(sink.c_str());
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

constexpr const char *kUsage =
    "usage: process_pairs [--runs N] JOBS\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--runs", true}}, 1);
    int runs = 20;
    std::string jobsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            jobsFile = arg;
    }
    std::ifstream in(jobsFile);
    if (jobsFile.empty() || !in) {
        std::fprintf(stderr, "usage: process_pairs [--runs N] JOBS\n");
        return 2;
    }
    std::vector<Job> jobs;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() != 6) {
            if (!line.empty())
                std::fprintf(stderr, "process_pairs: skipped line: %s\n", line.c_str());
            continue;
        }
        Job job{fields[0], fields[1], {}};
        job.side[0].command = fields[2];
        job.side[0].output = fields[3];
        job.side[1].command = fields[4];
        job.side[1].output = fields[5];
        jobs.push_back(std::move(job));
    }
    std::printf("load before: %s; %d interleaved runs per side\n", bench::machineLoad().c_str(), runs);
    for (int r = 0; r < runs; ++r)
        for (Job &job : jobs) {
            runOnce(job.side[r % 2]);
            runOnce(job.side[1 - r % 2]);
        }
    std::printf("CPU = user + system ms; RSS = peak MB; ratios ours / theirs (of the medians)\n");
    std::printf("%-8s %-28s %8s %8s %8s %8s %8s %8s %7s %7s %9s %9s %6s %6s %6s %6s\n", "kind", "job", "CPU", "p90",
                "theirs", "p90", "wall", "theirs", "RSS", "theirs", "bytes", "theirs", "CPU x", "wall x", "RSS x",
                "size x");
    struct Pool {
        std::vector<double> cpu, wall, rss, size;
        double oursCpu = 0, theirsCpu = 0, oursSize = 0, theirsSize = 0;
    };
    std::map<std::string, Pool> pools;
    int status = 0;
    for (const Job &job : jobs) {
        const Side &a = job.side[0], &b = job.side[1];
        const double cpuA = bench::median(a.cpu), cpuB = bench::median(b.cpu);
        const double wallA = bench::median(a.wall), wallB = bench::median(b.wall);
        const double rssA = bench::median(a.rss), rssB = bench::median(b.rss);
        const double sizeA = bench::median(a.size), sizeB = bench::median(b.size);
        std::printf("%-8s %-28.28s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %7.1f %7.1f %9.0f %9.0f %6.2f %6.2f %6.2f %6.2f%s\n",
                    job.kind.c_str(), job.name.c_str(), cpuA, bench::p90(a.cpu), cpuB, bench::p90(b.cpu), wallA, wallB,
                    rssA, rssB, sizeA, sizeB, ratio(cpuA, cpuB), ratio(wallA, wallB), ratio(rssA, rssB),
                    ratio(sizeA, sizeB), a.failed || b.failed ? "  failed" : "");
        if (a.failed || b.failed)
            status = 1;
        Pool &pool = pools[job.kind];
        pool.cpu.push_back(ratio(cpuA, cpuB));
        pool.wall.push_back(ratio(wallA, wallB));
        pool.rss.push_back(ratio(rssA, rssB));
        pool.size.push_back(ratio(sizeA, sizeB));
        pool.oursCpu += cpuA;
        pool.theirsCpu += cpuB;
        pool.oursSize += sizeA;
        pool.theirsSize += sizeB;
    }
    for (const auto &[kind, pool] : pools)
        std::printf("%s over %zu jobs: CPU x median %.2f p90 %.2f pooled %.2f; wall x median %.2f p90 %.2f; "
                    "RSS x median %.2f; size x median %.2f pooled %.2f\n",
                    kind.c_str(), pool.cpu.size(), bench::median(pool.cpu), bench::p90(pool.cpu),
                    ratio(pool.oursCpu, pool.theirsCpu), bench::median(pool.wall), bench::p90(pool.wall),
                    bench::median(pool.rss), bench::median(pool.size), ratio(pool.oursSize, pool.theirsSize));
    std::printf("load after: %s\n", bench::machineLoad().c_str());
    return status;
}
