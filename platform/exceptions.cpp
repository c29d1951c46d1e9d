/*
 * Fills a message template by replacing only its first "%s" or "%d" with arg; a template without
 * either comes back unchanged.
 */
#include "platform/exceptions.h"


namespace platform {

std::string FormatMessage(const char *templ, const std::string &arg) {
    std::string out(templ);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '%' && (out[i + 1] == 's' || out[i + 1] == 'd')) {
            out.replace(i, 2, arg);
            break;
        }
    }
    return out;
}

}  // namespace platform
