#pragma once

#include "platform/exceptions.h"

namespace pdfwriter {

// The writer's failures, with their English texts.
class TPDFException : public platform::Exception {
    using platform::Exception::Exception;
};

}  // namespace pdfwriter
