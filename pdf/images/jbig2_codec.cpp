#include "pdf/images/jbig2_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <jbig2.h>
}

#include "pdf/images/image_samples.h"

namespace pdf {

namespace {

// The library's allocator, counting every block against the limit. Each block carries its size in
// a header so that freeing and growing keep the count exact.
struct CountingAllocator {
    Jbig2Allocator hooks;  // first, so the library's pointer is ours
    std::size_t used = 0, limit = 0;
    bool refused = false;
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

CountingAllocator &counter(Jbig2Allocator *a) { return *reinterpret_cast<CountingAllocator *>(a); }

void *allocBlock(Jbig2Allocator *a, std::size_t size) {
    CountingAllocator &c = counter(a);
    if (size > c.limit - std::min(c.used, c.limit)) {
        c.refused = true;
        return nullptr;
    }
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    c.used += size;
    return block + kHeader;
}

void freeBlock(Jbig2Allocator *a, void *p) {
    if (!p)
        return;
    auto *block = static_cast<unsigned char *>(p) - kHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    counter(a).used -= size;
    std::free(block);
}

void *reallocBlock(Jbig2Allocator *a, void *p, std::size_t size) {
    if (!p)
        return allocBlock(a, size);
    CountingAllocator &c = counter(a);
    auto *block = static_cast<unsigned char *>(p) - kHeader;
    std::size_t old;
    std::memcpy(&old, block, sizeof old);
    if (size > old && size - old > c.limit - std::min(c.used, c.limit)) {
        c.refused = true;
        return nullptr;
    }
    auto *grown = static_cast<unsigned char *>(std::realloc(block, size + kHeader));
    if (!grown)
        return nullptr;
    std::memcpy(grown, &size, sizeof size);
    c.used = c.used - old + size;
    return grown + kHeader;
}

// The first fatal error (or, failing that, the first warning) as our error text.
struct Messages {
    std::string fatal, warning;
};

void onMessage(void *data, const char *text, Jbig2Severity severity, uint32_t) {
    auto *m = static_cast<Messages *>(data);
    std::string &slot = severity == JBIG2_SEVERITY_FATAL ? m->fatal : m->warning;
    if (slot.empty() && text && severity != JBIG2_SEVERITY_DEBUG && severity != JBIG2_SEVERITY_INFO)
        slot = text;
}

// Frees what the context holds, in the order the library wants (the page before its context).
class Context {
public:
    Context(CountingAllocator &allocator, Messages &messages, Jbig2GlobalCtx *globals)
        : ctx_(jbig2_ctx_new(&allocator.hooks, JBIG2_OPTIONS_EMBEDDED, globals, onMessage, &messages)) {}
    ~Context() {
        if (page_)
            jbig2_release_page(ctx_, page_);
        if (ctx_)
            jbig2_ctx_free(ctx_);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    Jbig2Ctx *get() const { return ctx_; }
    // Hands the context over (to become a global context); this object then frees nothing.
    Jbig2Ctx *release() {
        Jbig2Ctx *c = ctx_;
        ctx_ = nullptr;
        return c;
    }
    Jbig2Image *page_ = nullptr;

private:
    Jbig2Ctx *ctx_;
};

struct GlobalsDeleter {
    void operator()(Jbig2GlobalCtx *g) const { jbig2_global_ctx_free(g); }
};

}  // namespace

bool DecodeJBIG2Page(const std::string &data, const std::string &globals, TJBIG2Page &out, std::string &error,
                     std::size_t memoryLimit) {
    out = {};
    error.clear();
    CountingAllocator allocator{{allocBlock, freeBlock, reallocBlock}, 0, memoryLimit, false};
    Messages messages;
    const auto failed = [&](const std::string &what) {
        error = allocator.refused ? "JBIG2 image needs more than " + std::to_string(memoryLimit >> 20) + " MB"
                                  : "JBIG2 " + what + (messages.fatal.empty() ? "" : ": " + messages.fatal);
        return false;
    };
    std::unique_ptr<Jbig2GlobalCtx, GlobalsDeleter> global;
    if (!globals.empty()) {
        Context g(allocator, messages, nullptr);
        if (!g.get())
            return failed("decoder not available");
        if (jbig2_data_in(g.get(), reinterpret_cast<const unsigned char *>(globals.data()), globals.size()) < 0)
            return failed("globals damaged");
        global.reset(jbig2_make_global_ctx(g.release()));
    }
    Context ctx(allocator, messages, global.get());
    if (!ctx.get())
        return failed("decoder not available");
    // A damaged tail still leaves the regions decoded before it: the page is taken either way.
    const int fed = jbig2_data_in(ctx.get(), reinterpret_cast<const unsigned char *>(data.data()), data.size());
    jbig2_complete_page(ctx.get());
    ctx.page_ = jbig2_page_out(ctx.get());
    if (!ctx.page_)
        return failed(fed < 0 ? "data damaged" : "data holds no page");
    const Jbig2Image &page = *ctx.page_;
    if (!ImageSizeAllowed(page.width, page.height, data.size() + globals.size()))
        return failed("page of " + std::to_string(page.width) + " x " + std::to_string(page.height) + " too large");
    out.width = static_cast<int>(page.width);
    out.height = static_cast<int>(page.height);
    out.stride = page.stride;
    out.rows.assign(reinterpret_cast<const char *>(page.data), static_cast<std::size_t>(page.stride) * page.height);
    if (fed < 0 || allocator.refused)
        error = allocator.refused ? "JBIG2 image cut short at the memory limit"
                                  : "JBIG2 data damaged" + (messages.fatal.empty() ? "" : ": " + messages.fatal);
    return true;
}

}  // namespace pdf
