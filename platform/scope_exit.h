#pragma once

#include <exception>
#include <utility>

namespace platform {

// Runs a cleanup when the scope ends, however it ends: the try/catch(...)/rethrow blocks and
// one-off guard structs written out by hand elsewhere.
//   const ScopeExit restore([&] { state_ = old; });
template <class F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;
    ~ScopeExit() {
        if (armed_)
            f_();
    }
    // The cleanup is not needed after all (the work succeeded and keeps its result).
    void Release() noexcept { armed_ = false; }

private:
    F f_;
    bool armed_ = true;
};

// Runs a cleanup only when the scope is left by an exception: the rollback of a step that failed.
template <class F>
class [[nodiscard]] ScopeFail {
public:
    explicit ScopeFail(F f) : f_(std::move(f)) {}
    ScopeFail(const ScopeFail &) = delete;
    ScopeFail &operator=(const ScopeFail &) = delete;
    ~ScopeFail() {
        if (std::uncaught_exceptions() > exceptions_)
            f_();
    }

private:
    F f_;
    int exceptions_ = std::uncaught_exceptions();
};

}  // namespace platform
