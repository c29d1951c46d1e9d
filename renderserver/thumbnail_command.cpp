#include "renderserver/thumbnail_command.h"

#include "foundation/document_protocol.h"
#include "renderserver/pelmora_usage.h"
#include "renderserver/thumbnail_renderer.h"

#include <QString>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace renderserver {

namespace {

struct Command {
    int size = 0;
    std::string input, output;
};

std::optional<int> sizeOf(const std::string &text) {
    int size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || size < foundation::MinThumbnailSize ||
        size > foundation::MaxThumbnailSize)
        return std::nullopt;
    return size;
}

// The command line, or nothing (then why says what is wrong).
std::optional<Command> parse(const std::vector<std::string> &args, std::string &why) {
    Command command;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-s" || args[i] == "--size") {
            const std::optional<int> size = i + 1 < args.size() ? sizeOf(args[++i]) : std::nullopt;
            if (!size) {
                why = "-s needs a size from " + std::to_string(foundation::MinThumbnailSize) + " to " +
                      std::to_string(foundation::MaxThumbnailSize);
                return std::nullopt;
            }
            command.size = *size;
        } else {
            files.push_back(args[i]);
        }
    }
    if (command.size == 0 || files.size() != 2) {
        why = std::string("Aufruf: ") + ThumbnailSynopsis;
        return std::nullopt;
    }
    command.input = files[0];
    command.output = files[1];
    return command;
}

// A local path from a path or a file:// URI; nothing for another kind of URI.
std::optional<std::string> localPath(const std::string &input) {
    if (input.starts_with("file:"))
        return QUrl(QString::fromStdString(input)).toLocalFile().toStdString();
    if (!input.starts_with("/") && input.find("://") != std::string::npos)
        return std::nullopt;
    return input;
}

// Writes bytes beside output under a scratch name and renames it over output: whoever reads output
// sees the whole file or none. False with the reason otherwise, leaving nothing behind.
bool writeWhole(const std::string &bytes, const std::string &output, std::string &why) {
    const std::filesystem::path target = std::filesystem::absolute(output);
    std::string scratch = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0) {
        why = "cannot write in the folder of " + output;
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool written = ::close(fd) == 0 && done == bytes.size();
    if (!written || ::rename(scratch.c_str(), target.c_str()) != 0) {
        ::unlink(scratch.c_str());
        why = "cannot write " + output;
        return false;
    }
    return true;
}

int fail(int code, const std::string &why) {
    std::fprintf(stderr, "pelmora: %s\n", why.c_str());
    return code;
}

}  // namespace

int ThumbnailMain(const std::vector<std::string> &args) {
    std::string why;
    const std::optional<Command> command = parse(args, why);
    if (!command)
        return fail(2, why);
    const std::optional<std::string> local = localPath(command->input);
    if (!local)
        return fail(1, "only local files: " + command->input);
    const std::string &input = *local;
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(1, "no such file: " + input);
    const DocumentAnswer answer = RenderThumbnail(input, command->size);
    if (!answer.errorText.empty())
        return fail(1, input + ": " + answer.errorText);
    if (!writeWhole(answer.bytes, command->output, why))
        return fail(1, why);
    return 0;
}

}  // namespace renderserver
