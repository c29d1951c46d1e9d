#include "facts/fact_text.h"

namespace facts {

TFactPage PageOfText(int page, const std::string &text) {
    TFactPage out{page, {}};
    int line = 0;
    std::string word;
    const auto flush = [&] {
        if (!word.empty())
            out.words.push_back({std::move(word), line, std::nullopt});
        word.clear();
    };
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            flush();
            ++line;
        } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

}  // namespace facts
