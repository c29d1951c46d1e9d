/*
 * Wraps the options of one open SANE device so they can be reached by name. Reload asks option 0
 * for the count and maps each named descriptor to its index. Each getter or setter looks the name
 * up, fetches the descriptor again and goes on only while the option is active. Numbers travel as
 * single words, converted through double between SANE fixed point and integers. Strings pass in
 * buffers as long as the descriptor's size. A set that reports SANE_INFO_RELOAD_OPTIONS rebuilds
 * the map, so indexes stay right after options move.
 */
#include "platform/twain/sane_options.h"

#include <cmath>
#include <cstring>

namespace platform::twain {

namespace {

// Fixed words are unfixed and integers pass unchanged; a fixed word of 19660800 (300 × 65536)
// gives 300.0.
double FromWord(SANE_Value_Type type, SANE_Word w) { return type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w; }

SANE_Word ToWord(SANE_Value_Type type, double v) {
    // Integers are rounded to nearest with halves away from zero, so 299.5 sets 300.
    return type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

bool IsNumber(const SANE_Option_Descriptor *d) {
    // Only one-word options count; an int or fixed option with a larger size holds an array, which
    // these helpers neither read nor write.
    return (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

}  // namespace

SaneOptions::SaneOptions(const SaneFunctions &fn, SANE_Handle handle) : fn_(fn), handle_(handle) { Reload(); }

void SaneOptions::Reload() {
    // Clearing first means a failed count query leaves an empty map, so every lookup then fails
    // instead of using stale indexes.
    index_.clear();
    SANE_Int count = 0;
    if (fn_.control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return;
    // Index 0 is the count itself, so the loop starts at 1; descriptors with a null or empty name
    // cannot be reached by name and are skipped.
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = fn_.get_option_descriptor(handle_, i);
        // With duplicate names emplace keeps the first index.
        if (d && d->name && *d->name)
            index_.emplace(d->name, i);
    }
}

const SANE_Option_Descriptor *SaneOptions::Active(const std::string &name, int &index) const {
    auto it = index_.find(name);
    if (it == index_.end())
        return nullptr;
    // The descriptor is fetched on each call because setting another option can make this one
    // inactive or change its constraint.
    const SANE_Option_Descriptor *d = fn_.get_option_descriptor(handle_, it->second);
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap))
        return nullptr;
    index = it->second;
    return d;
}

bool SaneOptions::Has(const std::string &name) const {
    int index;
    return Active(name, index) != nullptr;
}

bool SaneOptions::GetNumber(const std::string &name, double &value) const {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    SANE_Word w;
    // Short-circuiting means control_option runs only for an active one-word number, so w is read
    // only after it has been filled.
    if (!d || !IsNumber(d) || fn_.control_option(handle_, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return false;
    value = FromWord(d->type, w);
    return true;
}

bool SaneOptions::GetString(const std::string &name, std::string &value) const {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
        return false;
    // One byte more than the size, all zeroed, keeps the text terminated even if the backend fills
    // every byte it was given.
    std::vector<char> text(static_cast<std::size_t>(d->size) + 1, '\0');
    if (fn_.control_option(handle_, index, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    value = text.data();
    return true;
}

bool SaneOptions::Set(int index, void *value) {
    SANE_Int info = 0;
    if (fn_.control_option(handle_, index, SANE_ACTION_SET_VALUE, value, &info) != SANE_STATUS_GOOD)
        return false;
    // The backend may add, remove or renumber options after a set; reloading keeps index_ matching
    // them.
    if (info & SANE_INFO_RELOAD_OPTIONS)
        Reload();
    return true;
}

bool SaneOptions::SetNumber(const std::string &name, double value) {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    if (!d || !IsNumber(d) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    SANE_Word w = ToWord(d->type, value);
    return Set(index, &w);
}

bool SaneOptions::SetString(const std::string &name, const std::string &value) {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    // The value and its terminator must fit: a size of 8 takes at most 7 characters.
    if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap) ||
        value.size() + 1 > static_cast<std::size_t>(d->size))
        return false;
    // The buffer is exactly size bytes and zero-padded, because the backend may read the whole
    // option size.
    std::vector<char> text(static_cast<std::size_t>(d->size), '\0');
    std::memcpy(text.data(), value.data(), value.size());
    return Set(index, text.data());
}

std::vector<std::string> SaneOptions::StringList(const std::string &name) const {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    std::vector<std::string> out;
    // The string list ends at a null pointer.
    if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
        for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
            out.emplace_back(*s);
    }
    return out;
}

std::vector<double> SaneOptions::WordList(const std::string &name) const {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    std::vector<double> out;
    if (d && IsNumber(d) && d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        // word_list[0] holds the count, so {3, 75, 150, 300} yields 75, 150, 300.
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
            out.push_back(FromWord(d->type, d->constraint.word_list[i]));
    }
    return out;
}

bool SaneOptions::Range(const std::string &name, double &min, double &max) const {
    int index;
    const SANE_Option_Descriptor *d = Active(name, index);
    if (!d || !IsNumber(d))
        return false;
    // A range constraint gives min and max directly; its quantization step is not reported.
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        min = FromWord(d->type, d->constraint.range->min);
        max = FromWord(d->type, d->constraint.range->max);
        return true;
    }
    // Otherwise the ends of a word list serve: {3, 300, 75, 150} gives 75 to 300; with neither
    // constraint the result is false.
    const std::vector<double> words = WordList(name);
    if (words.empty())
        return false;
    min = max = words[0];
    for (double w : words) {
        min = std::min(min, w);
        max = std::max(max, w);
    }
    return true;
}

}  // namespace platform::twain
