#pragma once

// The bench programs' command lines read alike: --help (or -h) prints the usage and ends the
// program with 0; an option the program does not know, one without its value, or a word too many
// is refused with the usage and 2, never taken for a file name. Called first in main, before the
// program reads its words (or Qt reads its own), so that --help does no work.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace bench {

struct Option {
    std::string_view name;
    bool takesValue = false;
    // name is a prefix (Google Benchmark's --benchmark_filter=... and its kin).
    bool prefix = false;
};

// Words are the arguments that are not options; maxWords < 0: any number.
inline void CheckCommandLine(int argc, char **argv, const char *usage, std::initializer_list<Option> options,
                             int maxWords = -1) {
    int words = 0;
    const auto refuse = [&](const char *why, std::string_view arg) {
        std::fprintf(stderr, "%.*s: %s\n%s", static_cast<int>(arg.size()), arg.data(), why, usage);
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (arg.size() > 1 && arg.front() == '-') {
            const Option *known = nullptr;
            for (const Option &option : options)
                if (option.prefix ? arg.starts_with(option.name) : arg == option.name)
                    known = &option;
            if (!known)
                refuse("unknown option", arg);
            if (known->takesValue && ++i >= argc)
                refuse("needs a value", arg);
        } else if (maxWords >= 0 && ++words > maxWords) {
            refuse("one word too many", arg);
        }
    }
}

}  // namespace bench
