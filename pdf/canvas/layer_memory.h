#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>

namespace pdf {

// The groups and soft masks of one page whose bands are drawn on several threads at once. A group
// on a band takes the page's rectangle, so every band drawing its own copy of a page-wide group
// would hold the page's layer budget once per thread. Here one canvas at a time holds layers: the
// others wait until it holds none. The page's layers stay within the one budget a canvas drawing
// the page alone keeps to, and each band comes out as drawn alone (a band that got less memory
// would leave groups out, and its pixels would differ).
class TPDFLayerMemory {
public:
    // Waits until no other canvas holds layers; then holder does. Safe to call again.
    void Take(const void *holder);
    // holder holds no layer any more; a canvas waiting may go on.
    void Give(const void *holder);
    // What holder holds now, in bytes (for Peak).
    void Note(const void *holder, std::size_t bytes);
    // The most bytes the canvases held together at any time.
    std::size_t Peak() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable free_;
    const void *holder_ = nullptr;
    std::map<const void *, std::size_t> held_;
    std::size_t total_ = 0, peak_ = 0;
};

}  // namespace pdf
