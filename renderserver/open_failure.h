#pragma once

#include "foundation/render_protocol.h"
#include "renderserver/page_renderer.h"

#include <string>

namespace pdf {
enum class TOpenFailure;
}

namespace renderserver {

// Why a file did not open, as an outcome and in the server's words.
struct OpenFailureReason {
    RenderOutcome outcome;
    std::string text;
};
OpenFailureReason OpenFailureOf(pdf::TOpenFailure failure, const std::string &encryptionName);

// The kind a client is told for each outcome that keeps the file from opening.
foundation::RenderFailure FailureKindOf(RenderOutcome outcome);

}  // namespace renderserver
