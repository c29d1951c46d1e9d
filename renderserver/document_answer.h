#pragma once

#include "foundation/render_protocol.h"

#include <string>

namespace renderserver {

// What a document request gives: the answer's bytes, or why there are none.
struct DocumentAnswer {
    std::string bytes;
    std::string errorText;  // empty: bytes is the reply
    foundation::RenderFailure kind = foundation::RenderFailure::Other;
};

}  // namespace renderserver
