/*
 * Keeps one process-wide, mutex-guarded list of registrations, each pairing a clipboard format
 * with a class name and a graphic factory. Registering appends, so the list stays oldest first,
 * and lookup scans from the newest end, so the latest registration for a format wins.
 * Unregistering removes every entry with that class name, which lets an older registration for the
 * same format answer again.
 */
#include "platform/graphic.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct ClipboardClass {
    int format;
    std::string className;
    TGraphicFactory factory;
};

// Registrations come from static initializers of the units that hold the classes, so the table
// is made on first use.
struct ClipboardFormats {
    std::mutex mutex;
    std::vector<ClipboardClass> classes;  // oldest first
};

ClipboardFormats &clipboardFormats() {
    // Built on the first call, so a registration made from any unit's static initializer finds the
    // table ready, whatever order the units start in.
    static ClipboardFormats instance;
    return instance;
}

}  // namespace

void RegisterClipboardFormat(int Format, const std::string &ClassName, TGraphicFactory Factory) {
    ClipboardFormats &table = clipboardFormats();
    std::lock_guard guard(table.mutex);
    table.classes.push_back({Format, ClassName, std::move(Factory)});
}

void UnregisterGraphicClass(const std::string &ClassName) {
    ClipboardFormats &table = clipboardFormats();
    std::lock_guard guard(table.mutex);
    std::erase_if(table.classes, [&](const ClipboardClass &c) { return c.className == ClassName; });
}

bool SupportsClipboardFormat(int Format) {
    ClipboardFormats &table = clipboardFormats();
    std::lock_guard guard(table.mutex);
    return std::any_of(table.classes.begin(), table.classes.end(),
                       [&](const ClipboardClass &c) { return c.format == Format; });
}

std::unique_ptr<TGraphic> NewGraphicForClipboardFormat(int Format) {
    TGraphicFactory factory;
    {
        ClipboardFormats &table = clipboardFormats();
        std::lock_guard guard(table.mutex);
        const auto it = std::find_if(table.classes.rbegin(), table.classes.rend(),
                                     [&](const ClipboardClass &c) { return c.format == Format; });
        if (it == table.classes.rend())
            return nullptr;
        // The factory is copied out and called after the lock is released, so a factory that
        // registers or looks up formats itself does not block on this non-recursive mutex.
        factory = it->factory;
    }
    return factory();
}

}  // namespace platform
