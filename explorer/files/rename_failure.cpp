/*
 * Turns an error number into a German sentence by a linear search of a fixed table. Any number not
 * in the table falls back to the C library's text for that error, decoded in the local encoding.
 */
#include "explorer/files/rename_failure.h"

#include <cerrno>
#include <cstring>

namespace explorer {

QString RenameFailureText(int error)
{
    struct Reason {
        int error;
        const char *text;
    };
    static constexpr Reason reasons[] = {
        {ENAMETOOLONG, "Der neue Name ist zu lang."},
        {ENOENT, "Die Datei ist nicht mehr da."},
        {EACCES, "Der Ordner darf nicht geändert werden."},
        {EPERM, "Der Ordner darf nicht geändert werden."},
        {EROFS, "Der Datenträger ist schreibgeschützt."},
        {EEXIST, "Alle freien Namen sind vergeben."},
        {ENOSPC, "Der Datenträger ist voll."},
    };
    for (const Reason &reason : reasons)
        if (reason.error == error) return QString::fromUtf8(reason.text);
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace explorer
