/*
 * Opens the SANE shared library with dlopen and fills a SaneFunctions table by looking up each
 * entry point by its exported name. A library that lacks any of the eleven functions is refused
 * whole. The handle lives as long as the SaneLibrary object, and its destructor closes it.
 */
#include "platform/twain/sane_library.h"

#include <dlfcn.h>

namespace platform::twain {

namespace {

template <class F>
bool Resolve(void *handle, const char *name, F &out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

}  // namespace

std::unique_ptr<SaneLibrary> SaneLibrary::Load(const std::string &path) {
    std::unique_ptr<SaneLibrary> lib(new SaneLibrary);
    // RTLD_NOW binds every symbol now, so a missing dependency fails here and not in the middle of
    // a scan; RTLD_LOCAL keeps SANE's symbols out of later lookups.
    lib->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle_)
        return nullptr;
    SaneFunctions &f = lib->fn_;
    void *h = lib->handle_;
    const bool all = Resolve(h, "sane_init", f.init) && Resolve(h, "sane_exit", f.exit) &&
                     Resolve(h, "sane_get_devices", f.get_devices) && Resolve(h, "sane_open", f.open) &&
                     Resolve(h, "sane_close", f.close) &&
                     Resolve(h, "sane_get_option_descriptor", f.get_option_descriptor) &&
                     Resolve(h, "sane_control_option", f.control_option) &&
                     Resolve(h, "sane_get_parameters", f.get_parameters) && Resolve(h, "sane_start", f.start) &&
                     Resolve(h, "sane_read", f.read) && Resolve(h, "sane_cancel", f.cancel);
    // Returning null destroys lib, and its destructor dlcloses the handle opened above, so a
    // partial load keeps nothing open.
    if (!all)
        return nullptr;
    return lib;
}

SaneLibrary::~SaneLibrary() {
    if (handle_)
        dlclose(handle_);
}

}  // namespace platform::twain
