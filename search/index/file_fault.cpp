#include "search/index/file_fault.h"

namespace search {

namespace {

struct TStoredFault {
    TFileFault fault;
    std::string_view code;
    // What versions before the codes stored: indexes they wrote, and rows their indexers still add
    // to a shared one, read as the code.
    std::string_view storedBefore;
};

constexpr TStoredFault kStoredFaults[] = {
    {TFileFault::NoText, "no-text", "kein Text – Texterkennung nötig"},
    {TFileFault::Password, "password", "Kennwort nötig"},
    {TFileFault::Damaged, "damaged", "beschädigt"},
    {TFileFault::Encrypted, "encrypted", "verschlüsselt – Text wird nicht gespeichert"},
    {TFileFault::OverBudget, "over-budget", ""},
};

}  // namespace

std::string_view StoredFaultCode(TFileFault fault) {
    for (const TStoredFault &f : kStoredFaults)
        if (f.fault == fault)
            return f.code;
    return {};
}

TFileFault StoredFault(std::string_view stored) {
    if (stored.empty())
        return TFileFault::None;
    for (const TStoredFault &f : kStoredFaults)
        if (stored == f.code || stored == f.storedBefore)
            return f.fault;
    return TFileFault::Unknown;
}

const char *FaultText(TFileFault fault) {
    switch (fault) {
    case TFileFault::NoText: return "kein Text – Texterkennung nötig";
    case TFileFault::Password: return "Kennwort nötig";
    case TFileFault::Damaged: return "beschädigt";
    case TFileFault::Encrypted: return "verschlüsselt – Text wird nicht gespeichert";
    case TFileFault::OverBudget: return "zu aufwendig – nur teilweise indexiert";
    case TFileFault::Unreadable: return "nicht lesbar";
    case TFileFault::FolderUnreadable: return "Ordner nicht lesbar";
    case TFileFault::NotRegular: return "keine gewöhnliche Datei – übergangen";
    case TFileFault::Replaced: return "seit dem Auflisten ersetzt – übergangen";
    case TFileFault::None:
    case TFileFault::Unknown: break;
    }
    return "";
}

}  // namespace search
