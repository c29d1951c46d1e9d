/*
 * Keeps the warning sink and the current object's number and offset in one thread_local state.
 * TWarningScope and TWarningObject swap their values in with std::exchange and put the old ones
 * back in their destructors, so nested scopes must end in reverse order of creation.
 */
#include "pdf/base/warnings.h"

#include <utility>

namespace pdf {

namespace {

// Per thread: a document and everything below it is read on one thread at a time.
struct WarningState {
    TWarningSink sink;
    std::int32_t objNum = 0;
    std::int64_t offset = -1;
};

WarningState &State() {
    thread_local WarningState state;
    return state;
}

}  // namespace

TWarningScope::TWarningScope(TWarningSink sink) : previous_(std::exchange(State().sink, std::move(sink))) {}

TWarningScope::~TWarningScope() { State().sink = std::move(previous_); }

TWarningObject::TWarningObject(std::int32_t objNum, std::int64_t offset)
    : savedObjNum_(std::exchange(State().objNum, objNum)), savedOffset_(std::exchange(State().offset, offset)) {}

TWarningObject::~TWarningObject() {
    State().objNum = savedObjNum_;
    State().offset = savedOffset_;
}

bool WarningsWanted() { return static_cast<bool>(State().sink); }

void Warn(std::string text, std::int64_t offset) {
    WarningState &state = State();
    if (!state.sink)
        return;
    // Any negative offset falls back to the current object's offset, which is itself -1 outside
    // every TWarningObject.
    state.sink(TPDFWarning{std::move(text), state.objNum, offset >= 0 ? offset : state.offset});
}

}  // namespace pdf
