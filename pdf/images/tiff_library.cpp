// The libtiff functions the TIFF writer calls, loaded from the library on first use. Linked
// directly, libtiff and the six codec libraries it needs are mapped and relocated at every
// process start, while most renders and most server lives never write a TIFF. When the library
// cannot be loaded the functions fail as libtiff reports failure (no file, no options), so the
// writer returns false.

#include <dlfcn.h>

#include <cstdarg>

#include <tiffio.h>

namespace {

void *tiffLibrary() {
    static void *const handle = dlopen(ORVIK_TIFF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The library's own definition of name; looked up in the library itself, so that these
// stand-ins never find themselves.
template <typename F>
F *tiffFunction(const char *name) {
    void *const library = tiffLibrary();
    return library ? reinterpret_cast<F *>(dlsym(library, name)) : nullptr;
}

}  // namespace

extern "C" {

TIFFOpenOptions *TIFFOpenOptionsAlloc(void) {
    static const auto f = tiffFunction<decltype(TIFFOpenOptionsAlloc)>("TIFFOpenOptionsAlloc");
    return f ? f() : nullptr;
}

void TIFFOpenOptionsFree(TIFFOpenOptions *options) {
    static const auto f = tiffFunction<decltype(TIFFOpenOptionsFree)>("TIFFOpenOptionsFree");
    if (f && options)
        f(options);
}

void TIFFOpenOptionsSetErrorHandlerExtR(TIFFOpenOptions *options, TIFFErrorHandlerExtR handler, void *data) {
    static const auto f =
        tiffFunction<decltype(TIFFOpenOptionsSetErrorHandlerExtR)>("TIFFOpenOptionsSetErrorHandlerExtR");
    if (f && options)
        f(options, handler, data);
}

void TIFFOpenOptionsSetWarningHandlerExtR(TIFFOpenOptions *options, TIFFErrorHandlerExtR handler, void *data) {
    static const auto f =
        tiffFunction<decltype(TIFFOpenOptionsSetWarningHandlerExtR)>("TIFFOpenOptionsSetWarningHandlerExtR");
    if (f && options)
        f(options, handler, data);
}

TIFF *TIFFClientOpenExt(const char *name, const char *mode, thandle_t handle, TIFFReadWriteProc read,
                        TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
                        TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions *options) {
    static const auto f = tiffFunction<decltype(TIFFClientOpenExt)>("TIFFClientOpenExt");
    return f ? f(name, mode, handle, read, write, seek, close, size, map, unmap, options) : nullptr;
}

void TIFFClose(TIFF *tif) {
    static const auto f = tiffFunction<decltype(TIFFClose)>("TIFFClose");
    if (f)
        f(tif);
}

int TIFFFlush(TIFF *tif) {
    static const auto f = tiffFunction<decltype(TIFFFlush)>("TIFFFlush");
    return f ? f(tif) : 0;
}

int TIFFSetField(TIFF *tif, uint32_t tag, ...) {
    static const auto f = tiffFunction<decltype(TIFFVSetField)>("TIFFVSetField");
    if (!f)
        return 0;
    va_list arguments;
    va_start(arguments, tag);
    const int result = f(tif, tag, arguments);
    va_end(arguments);
    return result;
}

int TIFFWriteScanline(TIFF *tif, void *row, uint32_t y, uint16_t sample) {
    static const auto f = tiffFunction<decltype(TIFFWriteScanline)>("TIFFWriteScanline");
    return f ? f(tif, row, y, sample) : -1;
}

}  // extern "C"
