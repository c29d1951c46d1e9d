/*
 * Keeps a settings file as an in-memory line list that is loaded lazily on first access, edited in
 * place, and written back by Flush (also called from the destructor) only when modified_ is set.
 * Lines read from disk are CP1252 and are decoded on each read; a line that has been written
 * becomes UTF-8 for good, marked by Written. Reload and Flush retry failed opens through
 * OpenRetry. Flush writes a temporary file beside the target and renames it over, so readers see
 * either the old file or the new one. Integer and bool access go through the string methods.
 */
#include "foundation/fast_ini_file.h"

#include "foundation/folders.h"
#include "foundation/open_retry.h"
#include "platform/cp1252.h"
#include "platform/exceptions.h"
#include "platform/file_fault.h"
#include "platform/file_stream.h"
#include "platform/scope_exit.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

// A settings file is small; anything far larger is not one and is not read into memory.
constexpr std::int64_t kMaxFileSize = 64 << 20;

// The position of an inline comment: the first ";" outside double quotes.
std::size_t commentAt(std::string_view value) {
    // A double quote toggles quoting, so in `a"b;c";d` the ';' at index 3 is skipped and 6 is
    // returned. After an unbalanced quote, no ';' counts as a comment.
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"')
            quoted = !quoted;
        else if (value[i] == ';' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// from_chars must consume all of s and the value must not exceed limit. It accepts no sign and
// skips no blanks, so "-5" or any leftover blank fails, as does overflow of 64 bits.
bool parseDigits(std::string_view s, int base, std::uint64_t limit, std::uint64_t &out) {
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && end == s.data() + s.size() && out <= limit;
}

// The class library's integer reading: an optional sign, then decimal digits or "$", "0x" or
// "0X" and hexadecimal ones; hexadecimal values fill all 32 bits.
std::optional<int> parseInteger(std::string_view s) {
    // Examples: "$FFFFFFFF" gives -1; "-$1" negates 1 modulo 2^32 and also gives -1; "-2147483648"
    // is allowed by the 0x80000000 limit, while "2147483648" is refused. "0x" alone is not longer
    // than 2, so it falls to the decimal branch and fails on 'x'.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::uint64_t v = 0;
    if (!s.empty() && s.front() == '$') {
        if (!parseDigits(s.substr(1), 16, 0xFFFFFFFFu, v))
            return std::nullopt;
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (!parseDigits(s.substr(2), 16, 0xFFFFFFFFu, v))
            return std::nullopt;
    } else {
        if (!parseDigits(s, 10, negative ? 0x80000000u : 0x7FFFFFFFu, v))
            return std::nullopt;
        return negative ? static_cast<int>(-static_cast<std::int64_t>(v)) : static_cast<int>(v);
    }
    const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return negative ? static_cast<int>(0u - static_cast<std::uint32_t>(bits)) : bits;
}

// A name or value that would change the lines around it when saved: a line break or a 0 would
// start new lines (or end the file early on loading), "=" in a name would move the name's end,
// and a name beginning with ";" or "[" would come back as a comment or a header.
void checkWritable(std::string_view Section, std::string_view Ident, std::string_view Value) {
    // The explicit length 3 is needed: built from the literal alone, the view would stop at the \0
    // and NUL would go unchecked.
    constexpr std::string_view breaks("\r\n\0", 3);
    // The name is trimmed first, so leading blanks cannot hide a ';' or '[' that the file would
    // read back as a comment or header.
    const std::string_view name = TrimBlanks(Ident);
    if (Section.find_first_of(breaks) != std::string_view::npos ||
        Value.find_first_of(breaks) != std::string_view::npos ||
        name.find_first_of(breaks) != std::string_view::npos || name.find('=') != std::string_view::npos ||
        (!name.empty() && (name.front() == ';' || name.front() == '[')))
        throw platform::EArgumentError("settings name or value cannot be stored in one line");
}

// These errors mean there is no readable file at that path, and Reload treats them as empty
// settings instead of throwing.
bool meansAbsent(int error) {
    return error == ENOENT || error == ENOTDIR || error == EISDIR || error == ENAMETOOLONG || error == ELOOP;
}

// For example, "settings.ini" becomes ".settings.ini.tmp<pid>-<n>". The process id and the atomic
// counter keep names apart across processes and threads, and Flush's O_EXCL refuses a name that
// already exists.
std::filesystem::path temporaryNameBeside(const std::filesystem::path &target) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() /
           ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

}  // namespace

// Nothing is read here; the first access calls Reload.
TFastIniFile::TFastIniFile(std::filesystem::path FileName) : fileName_(std::move(FileName)) {}

// Writes any unsaved changes and swallows errors, so a failed save at destruction is lost
// silently.
TFastIniFile::~TFastIniFile() {
    try {
        Flush();
    } catch (const std::exception &) {
        // Nobody to tell here; callers that care call UpdateFile before.
    }
}

void TFastIniFile::ensureLoaded() {
    if (!loaded_)
        Reload();
}

// Drops the lines and any unsaved changes. The next access reloads from disk.
void TFastIniFile::Clear() {
    lines_.Clear();
    loaded_ = false;
    modified_ = false;
}

// Discards in-memory edits. With an empty file name, or an absent file, the settings start empty.
// An oversized file (EFBIG) fails at once; other open errors are retried while retry.pause()
// allows.
void TFastIniFile::Reload() {
    std::string text;
    if (!fileName_.empty()) {
        OpenRetry retry;
        for (;;) {
            try {
                platform::TFileStream stream(fileName_, platform::fmOpenRead | platform::fmShareDenyWrite);
                // The cap is 64 << 20 bytes, which is 64 MiB.
                if (stream.Size() > kMaxFileSize)
                    throw platform::EFOpenError(
                        platform::FormatMessage(platform::msg::SFOpenError, fileName_.string()), EFBIG);
                text = stream.ReadRest();
                break;
            } catch (const platform::EFOpenError &e) {
                if (meansAbsent(e.ErrorCode))
                    break;  // no file: empty settings
                if (e.ErrorCode == EFBIG || !retry.pause())
                    throw;
            }
        }
    }
    lines_.LoadText(text);
    loaded_ = true;
    modified_ = false;
}

// Does nothing unless modified_ is set.
void TFastIniFile::Flush() {
    if (!modified_)
        return;
    // A symlinked settings file stays a link: the file it points to is replaced.
    std::filesystem::path target = fileName_;
    std::error_code ec;
    // Only one link level is resolved, and a relative link is taken from the link's own folder. If
    // reading the link fails, target stays the link path and the rename replaces the link itself.
    if (std::filesystem::is_symlink(target, ec)) {
        const auto link = std::filesystem::read_symlink(target, ec);
        if (!ec)
            target = link.is_absolute() ? link : target.parent_path() / link;
    }
    // The message is built once and reused by every throw below.
    const std::string failure = platform::FormatMessage(platform::msg::SFCreateError, fileName_.string());
    // Creates missing parent folders. Their failure is reported with the errno they left.
    if (!target.parent_path().empty() && !ForceFolders(target.parent_path().string()))
        throw platform::EFCreateError(failure, errno);
    const std::string text = lines_.SaveText();

    // Written beside the file and renamed over it, so that a crash or a full disk leaves the old
    // settings whole and readers never see half a file.
    const std::filesystem::path temp = temporaryNameBeside(target);
    // The temporary file goes unless it was renamed into place.
    platform::ScopeExit removeTemp([&] { ::unlink(temp.c_str()); });
    // A nonzero code from InjectedFileFault is handled exactly like the open's own errno: retried
    // while the pause allows, then thrown.
    OpenRetry retry;
    int fd = -1;
    for (;;) {
        int error = platform::InjectedFileFault(platform::FileOp::Create, fileName_);
        if (!error) {
            // O_EXCL and O_NOFOLLOW make the open fail if the name exists or is a link. The 0666
            // mode is narrowed by the umask.
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0)
                break;
            error = errno;
        }
        if (!retry.pause())
            throw platform::EFCreateError(failure, error);
    }
    {
        platform::THandleStream stream(fd);
        struct stat st;
        // An existing target's permission bits are copied onto the new file, so replacing it keeps
        // its mode. A new file keeps the mode it was created with.
        if (::stat(target.c_str(), &st) == 0)
            ::fchmod(fd, st.st_mode & 07777);
        if (const int error = platform::InjectedFileFault(platform::FileOp::Write, fileName_))
            throw platform::EFCreateError(failure, error);
        stream.WriteString(text);
        stream.Flush();
    }
    if (const int error = platform::InjectedFileFault(platform::FileOp::Rename, fileName_))
        throw platform::EFCreateError(failure, error);
    // rename replaces the target in one step on the same filesystem, which is why the temporary
    // file lives in the target's folder.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        throw platform::EFCreateError(failure, errno);
    // Release stops the scope guard from unlinking a name that is now the target. modified_ is
    // cleared only after success, so a failed flush is tried again by the next Flush or the
    // destructor.
    removeTemp.Release();
    modified_ = false;
}

// With StripComments, the value is cut at the first unquoted ';' and trimmed. Lines never written
// are still CP1252 from disk and are decoded; written lines are already UTF-8.
std::string TFastIniFile::valueOf(const TIniLine &line) const {
    std::string_view value = line.Value;
    if (StripComments) {
        if (const std::size_t at = commentAt(value); at != std::string_view::npos)
            value = TrimBlanks(value.substr(0, at));
    }
    return line.Written ? std::string(value) : platform::cp1252::decodeText(value);
}

// A missing section or key returns Default unchanged, without decoding.
std::string TFastIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) {
    ensureLoaded();
    TIniItems::TSectionEntry *section = lines_.FindSection(Section, false);
    const std::size_t key = section ? lines_.FindKey(*section, Ident, false) : TIniItems::npos;
    return key == TIniItems::npos ? std::string(Default) : valueOf(lines_.Line(key));
}

void TFastIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
    ensureLoaded();
    // An empty Ident is a command rather than a key: with an empty Value, an empty Section flushes
    // and a named Section is erased. A non-empty Value does nothing.
    if (Ident.empty()) {
        if (Value.empty()) {
            if (Section.empty())
                Flush();
            else
                EraseSection(Section);
        }
        return;
    }
    // Checked before the lookup below creates anything, so a rejected write leaves the lines
    // unchanged.
    checkWritable(Section, Ident, Value);
    // Creates the section and the key line when they are missing.
    TIniItems::TSectionEntry &section = *lines_.FindSection(Section, true);
    TIniLine &line = lines_.Line(lines_.FindKey(section, Ident, true));

    std::string_view old = line.Value;
    std::string_view comment;
    std::size_t column = 0;  // 1-based column of the comment in the old value
    // Remembers where the old comment began. In "5   ; note" the ';' is at 4, so column is 5 and
    // old is "5".
    if (StripComments) {
        if (const std::size_t at = commentAt(old); at != std::string_view::npos) {
            comment = old.substr(at);
            column = at + 1;
            old = TrimBlanks(old.substr(0, at));
        }
    }
    // An unchanged value writes nothing: modified_ stays as it is and the line keeps its original
    // encoding.
    if ((line.Written ? std::string(old) : platform::cp1252::decodeText(old)) == Value)
        return;

    // The whole line becomes UTF-8 text once we write it.
    std::string value(Value);
    if (!comment.empty()) {
        // Pads so the comment keeps its column where it fits. Writing "12" over the example above
        // adds 5-1-2 = 2 blanks and gives "12  ; note"; a value too long for that gets a single
        // blank.
        value.append(Value.size() + 1 < column ? column - 1 - Value.size() : 1, ' ');
        value += line.Written ? std::string(comment) : platform::cp1252::decodeText(comment);
    }
    // The line's Text is converted too, so the whole line is UTF-8 once Written is set.
    if (!line.Written)
        line.Text = platform::cp1252::decodeText(line.Text);
    line.Value = std::move(value);
    line.Written = true;
    modified_ = true;
}

// A missing key reads as "", which fails to parse, so both a missing key and a non-numeric value
// give Default.
int TFastIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) {
    return parseInteger(ReadString(Section, Ident, "")).value_or(Default);
}

void TFastIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

// Any nonzero integer reads as true; text that is not a number gives Default.
bool TFastIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TFastIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

// Lines are parsed lazily, so Parse(i) runs before Kind is trusted. Only key lines contribute,
// each as its Text, decoded unless already written.
void TFastIniFile::ReadSection(std::string_view Section, platform::TStrings &Strings) {
    ensureLoaded();
    Strings.Clear();
    TIniItems::TSectionEntry *section = lines_.FindSection(Section, false);
    if (!section)
        return;
    const std::size_t end = lines_.SectionEnd(*section);
    for (std::size_t i = section->FirstLine; i < end; ++i) {
        lines_.Parse(i);
        const TIniLine &line = lines_.Line(i);
        if (line.Kind == TIniLineKind::Key)
            Strings.Add(line.Written ? line.Text : platform::cp1252::decodeText(line.Text));
    }
}

// Raw without its first and last characters (the brackets), always decoded from CP1252.
void TFastIniFile::ReadSections(platform::TStrings &Strings) {
    ensureLoaded();
    Strings.Clear();
    for (std::size_t i = 0; i < lines_.Count(); ++i) {
        const TIniLine &line = lines_.Line(i);
        if (line.Kind == TIniLineKind::Section)
            Strings.Add(platform::cp1252::decodeText(std::string_view(line.Raw).substr(1, line.Raw.size() - 2)));
    }
}

// Each value comes through ReadString, so comment stripping and decoding apply just as for a
// single read.
void TFastIniFile::ReadSectionValues(std::string_view Section, platform::TStrings &Strings) {
    platform::TStringList names;
    ReadSection(Section, names);
    Strings.Clear();
    for (int i = 0; i < names.Count(); ++i)
        Strings.Add(names[i] + "=" + ReadString(Section, names[i], ""));
}

// modified_ is set even when the section does not exist, so the next Flush rewrites the file
// anyway.
void TFastIniFile::EraseSection(std::string_view Section) {
    ensureLoaded();
    if (TIniItems::TSectionEntry *section = lines_.FindSection(Section, false))
        lines_.EraseSection(*section);
    modified_ = true;
}

// Marks the file modified only when a key line was actually removed.
void TFastIniFile::DeleteKey(std::string_view Section, std::string_view Ident) {
    ensureLoaded();
    TIniItems::TSectionEntry *section = lines_.FindSection(Section, false);
    const std::size_t key = section ? lines_.FindKey(*section, Ident, false) : TIniItems::npos;
    if (key == TIniItems::npos)
        return;
    lines_.DeleteKeyLine(*section, key);
    modified_ = true;
}

}  // namespace foundation
