#pragma once

// The private block of a drag or a copy of rows ("CF_LKDragDropData"): a type name and the rows
// as a record stream, in a block of fixed size so that it is offered and read in one piece.
//   bytes 0-20        type name, NUL-padded ("TMessageData")
//   bytes 21-64021    payload, NUL-padded
//   bytes 64022-64176 zero

#include "platform/stream.h"

#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

inline constexpr std::size_t kDragBlockSize = 64177;
inline constexpr std::size_t kDragBlockNameSize = 21;
inline constexpr std::size_t kDragBlockPayloadSize = 64001;
// Our MIME type for the block.
inline constexpr const char *kDragBlockMimeType = "application/x-lk-dragdrop";
inline constexpr const char *kDragBlockName = "TMessageData";

// A zero-filled block with Name (its first 21 bytes) and Stream's bytes from position 0 (its
// first 64001 bytes).
QByteArray PackDragBlock(std::string_view name, platform::TStream &stream);
// The block's name without the NULs and blanks around it; with a stream, all 64001 payload bytes
// are written to it and its position set to 0. False when Block is not a block.
bool UnpackDragBlock(const QByteArray &block, platform::TStream *stream, std::string &name);
// Cuts a record stream to at most maxBytes by dropping whole records from its end, so that a
// receiver always reads a well-formed stream. A stream that is no record stream stays as it is.
void FitRecordStream(platform::TMemoryStream &stream, std::size_t maxBytes);

}  // namespace ui
