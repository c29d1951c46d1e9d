#pragma once

#include <sane/sane.h>

#include <memory>
#include <string>

namespace platform::twain {

// SANE, loaded at run time, so a machine without it runs the program and only finds no scanner.
// The header gives the types; the library's functions come through dlopen.
struct SaneFunctions {
    decltype(&::sane_init) init = nullptr;
    decltype(&::sane_exit) exit = nullptr;
    decltype(&::sane_get_devices) get_devices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
    decltype(&::sane_control_option) control_option = nullptr;
    decltype(&::sane_get_parameters) get_parameters = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;
};

class SaneLibrary {
public:
    // Null when the library does not load or lacks one of the functions.
    static std::unique_ptr<SaneLibrary> Load(const std::string &path);
    ~SaneLibrary();
    SaneLibrary(const SaneLibrary &) = delete;
    SaneLibrary &operator=(const SaneLibrary &) = delete;

    const SaneFunctions &fn() const { return fn_; }

private:
    SaneLibrary() = default;
    void *handle_ = nullptr;
    SaneFunctions fn_;
};

}  // namespace platform::twain
