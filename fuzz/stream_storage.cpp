/*
 * Loads arbitrary bytes as a stream storage, reads five named values as each type, then saves and
 * reloads to check that the round trip gives an equal storage.
 */
#include "foundation/stream_storage.h"

#include <cstddef>
#include <cstdint>

// Named values arrive from any local process over the render server's socket.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    foundation::TStreamStorage storage;
    try {
        storage.LoadFromBytes({data, size});
    } catch (const foundation::EStreamStorageError &) {
        // A rejected input is an expected outcome, not a failure.
        return 0;
    }
    for (const char *name : {"StartRender", "PDFFileName", "CurrentPage", "TempFileName", "DPI"}) {
        (void)storage.ReadString(name);
        (void)storage.ReadInteger(name);
        (void)storage.ReadBoolean(name);
        (void)storage.ReadDateTime(name);
        (void)storage.ReadStream(name);
    }
    foundation::TStreamStorage copy;
    copy.LoadFromBytes(storage.SaveToBytes());
    if (!(copy == storage))
        __builtin_trap();
    return 0;
}
