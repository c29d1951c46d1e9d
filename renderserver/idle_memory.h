#pragma once

#include "platform/clock.h"

#include <functional>
#include <utility>
#include <vector>

namespace renderserver {

// What the server lets go of while it is not asked: files kept open for the next request once they
// have not been used for kUnusedFor, and, once nothing has been served for kIdleFor, the free
// memory its threads' heaps hold, handed back to the system once per idle spell. Handing it back
// after every request instead made each request take its memory in again, at several times the CPU.
class TIdleMemory {
public:
    static constexpr platform::Clock::Duration kUnusedFor{3000};
    static constexpr platform::Clock::Duration kIdleFor{3000};

    // forget: lets go of what was unused for the duration given; trim: hands the heap back.
    TIdleMemory(std::vector<std::function<void(platform::Clock::Duration)>> forget, std::function<void()> trim)
        : forget_(std::move(forget)), trim_(std::move(trim)) {}

    // idle: how long no request has been served.
    void Tick(platform::Clock::Duration idle);

private:
    std::vector<std::function<void(platform::Clock::Duration)>> forget_;
    std::function<void()> trim_;
    bool trimmed_ = false;
};

// Hands the free memory of every heap of the process back to the system.
void TrimHeap();

}  // namespace renderserver
