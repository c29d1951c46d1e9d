/*
 * Converts a message to and from a pipe frame: the ID becomes the frame id, and the value set
 * becomes its serialized bytes.
 */
#include "foundation/message_data.h"

namespace foundation {

platform::ipc::Frame TMessageData::ToFrame() const { return {ID, Data.SaveToBytes()}; }

TMessageData TMessageData::FromFrame(const platform::ipc::Frame &frame) {
    TMessageData message;
    message.ID = frame.id;
    message.Data.LoadFromBytes(frame.values);
    return message;
}

}  // namespace foundation
