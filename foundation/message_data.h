#pragma once

#include "foundation/stream_storage.h"
#include "platform/qt/ipc/frame.h"

#include <string>

namespace foundation {

// One message of the pipe protocol: an ID text and a set of named values. The client leaves the
// ID empty; the server copies the request's ID into its reply.
struct TMessageData {
    std::string ID;
    TStreamStorage Data;

    platform::ipc::Frame ToFrame() const;
    // Raises EStreamStorageError when the frame's values are no well-formed set.
    static TMessageData FromFrame(const platform::ipc::Frame &frame);
};

}  // namespace foundation
