#pragma once

namespace pdf {

// RenderPageImage output options.
enum TPDFOutputOption : int {
    ooBMP = 0,
    ooJPEG = 1,
    ooWMF = 2,
    ooEMF = 3,
    ooEPS = 4,
    ooPNG = 5,
    ooGIF = 6,
    ooTIFF = 7,
};

}  // namespace pdf
