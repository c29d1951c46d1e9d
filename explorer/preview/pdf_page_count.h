#pragma once

#include "pdf/document/open_failure.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The one PDF reading Orvik does in its own process: opening a previewed file to learn its page
// count, and whether a password opens it. Everything else about a PDF is asked of the render server.
// A hostile file may make even that costly, so the opening runs on a thread of its own and is
// given up once that thread has used its CPU budget; the window then waits no longer.
namespace explorer {

inline constexpr std::chrono::milliseconds kPageCountBudget{250};
// The settings key of a budget of its own in milliseconds (a slow machine, or a checked build,
// may need more); kPageCountBudget where it is not set.
inline constexpr const char *kPageCountBudgetKey = "Orvik.PageCountBudgetMs";
std::chrono::nanoseconds PageCountBudgetSetting();

struct TPdfOpening {
    int pages = 0;  // 0: not opened
    pdf::TOpenFailure failure = pdf::TOpenFailure::None;
    std::string encryptionName;  // for an unsupported encryption: what the file names
    // The opening used up its budget: nothing is known of the file.
    bool overBudget = false;
};

class TPdfPageCounter {
public:
    explicit TPdfPageCounter(std::chrono::nanoseconds cpuBudget = kPageCountBudget);
    // Waits for the openings given up on: they end by themselves, within the engine's own bounds.
    ~TPdfPageCounter();
    TPdfPageCounter(const TPdfPageCounter &) = delete;
    TPdfPageCounter &operator=(const TPdfPageCounter &) = delete;

    // Opens file with password and counts its pages; returns once that is done or its thread has
    // used the budget of CPU time (its own clock, so a busy machine does not cut it short).
    TPdfOpening Open(const std::string &file, const std::string &password);

private:
    struct Run;
    void reap(bool all);

    std::chrono::nanoseconds budget_;
    std::vector<std::shared_ptr<Run>> givenUp_;
};

}  // namespace explorer
