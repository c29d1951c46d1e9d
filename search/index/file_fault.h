#pragma once

#include <string_view>

// Why the index holds no text for a file, as a kind: the index stores its code, and the words are
// made where the reason is shown (orvik-search's list, Orvik's status line).
namespace search {

enum class TFileFault {
    None,
    NoText,            // a PDF without text: Orvik offers text recognition
    Password,          // opens only with a password
    Damaged,           // did not open, or the indexer died reading it
    Encrypted,         // opens without a password, but its text is never stored
    OverBudget,        // read up to the indexer's budget per file (pages, time, text); the rest left out
    Unreadable,        // could not be opened at all (reported, not stored)
    FolderUnreadable,  // a folder that could not be listed (reported, not stored)
    NotRegular,        // a FIFO, device or socket where the list saw a file (reported, not stored)
    Replaced,          // another file or a link in its place since it was listed (reported, not stored)
    Unknown,           // a code a newer version stored
};

// The code stored for a fault; empty for None.
std::string_view StoredFaultCode(TFileFault fault);
// The fault of a stored code, and of the German words versions before the codes stored.
TFileFault StoredFault(std::string_view stored);
// The words shown for a fault ("kein Text – Texterkennung nötig"); empty for None and Unknown.
const char *FaultText(TFileFault fault);

}  // namespace search
