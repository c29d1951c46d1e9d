#pragma once

#include <Qt>

#include <functional>

namespace explorer {

// One key map for the window's two finds: the search field over all documents and the preview's
// find bar. Ctrl+F opens the preview's find when the preview has the focus, else the search
// field; F3 and Shift+F3 step through the hits of whichever find was used last.
class TFindKeys {
public:
    struct TFind {
        std::function<void()> open;
        // The next or previous hit; false when that find has none.
        std::function<bool(bool backwards)> next;
    };
    enum class TWhich { Search, Preview };

    TFind Search, Preview;

    // A find was used by other means (typing, its own buttons).
    void Used(TWhich which) { last_ = which; }
    TWhich Last() const { return last_; }
    // True when the key was one of the map's.
    bool Key(int key, Qt::KeyboardModifiers modifiers, bool previewHasFocus);

private:
    TWhich last_ = TWhich::Search;
};

}  // namespace explorer
