// A shading alone: read and rasterized into a small picture. The input is a list of objects, each
// ended by a line "endobj": the first is the shading, object k of the rest is what "k 0 R" names.
// An object may carry stream data after a line "stream" (a mesh, a calculator or sampled
// function). So functions, stitched sub-functions, tint transforms and the mesh data all come
// from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/color_manager.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/resolver.h"
#include "pdf/objects/structure.h"
#include "pdf/render/paint/shading.h"

namespace {

// The work one input may spend, far above what a seed takes: the rasterizer stops at it as a
// render does when its budget is used up.
constexpr std::int64_t kMaxWork = 4'000'000;

struct OutOfWork : std::exception {
    const char *what() const noexcept override { return "out of work"; }
};

// The object of one part of the input: its text, with the data after "\nstream\n" as a stream.
pdf::TPDFObject *objectOf(pdf::TPDFStructure &structure, std::string_view part) {
    const std::size_t split = part.find("\nstream\n");
    pdf::TPDFObject *object = structure.ParseObject(part.substr(0, split));
    auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(object);
    if (!dict || split == std::string_view::npos)
        return object;
    pdf::TPDFStream *stream = structure.NewStream(std::string(part.substr(split + 8)));
    stream->SetDictionary(*dict);
    return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    pdf::TPDFStructure structure;
    std::vector<pdf::TPDFObject *> objects;
    for (std::size_t at = 0; at <= input.size() && objects.size() < 64;) {
        const std::size_t end = std::min(input.find("\nendobj\n", at), input.size());
        objects.push_back(objectOf(structure, input.substr(at, end - at)));
        at = end + 8;
    }
    pdf::TPDFLookupResolver resolve([&](std::int32_t number, std::int32_t) -> pdf::TPDFObject * {
        return number > 0 && static_cast<std::size_t>(number) < objects.size() ? objects[static_cast<std::size_t>(number)]
                                                                              : nullptr;
    });
    const pdf::TPDFSimpleColorManager colors;
    std::string error;
    try {
        auto shading = pdf::TPDFShading::Load(objects[0], nullptr, &resolve, {}, {}, colors, error);
        if (!shading) {
            if (error.empty())
                __builtin_trap();  // a refusal always says why
            return 0;
        }
        // Shading space 0..200 onto 48 × 40 pixels, y upwards as on a page; the picture's origin
        // off the device origin, as a clipped part of a page is.
        const pdf::TPDFMatrix ctm{0.24, 0, 0, -0.24, 3, 45};
        pdf::TPDFBitmap picture(48, 40, true);
        std::int64_t spent = 0;
        const pdf::TPDFShadingWork work = [&](std::int64_t amount) {
            spent += amount;
            if (spent > kMaxWork)
                throw OutOfWork();
        };
        shading->Rasterize(picture, 2, 4, ctm, size % 2 == 0, size % 3 == 0 ? 0.6 : 1.0, work);
    } catch (const std::exception &) {
        // A function that fails (division by zero, a stack overflow) or the work used up ends the
        // shading, as it ends the page in a render.
    }
    return 0;
}
