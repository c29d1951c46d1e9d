#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the engine repaired or dropped while reading damaged input (a cross-reference section it
// could not read, a stream Length past the object's end, a Flate stream cut short, an image with
// too few bytes). Reading goes on either way; the warnings only tell. No sink is installed by
// default: the programs report nothing, tests install one to assert on what was repaired.
//
// The sink belongs to the calling thread (a document is read on one thread at a time), so
// filters, fonts and images deep below the reader report without a sink handed through every
// call. TWarningObject names the object being read; warnings inside carry its number and offset.
namespace pdf {

struct TPDFWarning {
    std::string Text;
    // The object read when the warning arose; 0 when none (a cross-reference section, a trailer).
    std::int32_t ObjNum = 0;
    // Byte offset in the file: the object's, or the damaged structure's; -1 when not known.
    std::int64_t Offset = -1;
};

using TWarningSink = std::function<void(const TPDFWarning &)>;

// Installs sink for the calling thread while the scope lives; the sink it replaced comes back.
class TWarningScope {
public:
    explicit TWarningScope(TWarningSink sink);
    ~TWarningScope();
    TWarningScope(const TWarningScope &) = delete;
    TWarningScope &operator=(const TWarningScope &) = delete;

private:
    TWarningSink previous_;
};

// Names the object being read while the scope lives (nested scopes: the innermost wins).
class TWarningObject {
public:
    TWarningObject(std::int32_t objNum, std::int64_t offset);
    ~TWarningObject();
    TWarningObject(const TWarningObject &) = delete;
    TWarningObject &operator=(const TWarningObject &) = delete;

private:
    std::int32_t savedObjNum_;
    std::int64_t savedOffset_;
};

// True when a sink listens: callers skip building a text nobody reads.
bool WarningsWanted();
// Reports to the thread's sink, if any, naming the current object. offset (when >= 0) overrides
// the object's offset: the place of the damage itself.
void Warn(std::string text, std::int64_t offset = -1);

}  // namespace pdf
