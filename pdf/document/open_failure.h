#pragma once

namespace pdf {

// Why a file did not open, for the people who are told about it.
enum class TOpenFailure {
    None,                   // it opened
    Missing,                // no such file, or not a regular file
    NotPDF,                 // the file is no PDF at all
    Damaged,                // a PDF that cannot be read
    PasswordNeeded,         // encrypted, and no password was given
    PasswordWrong,          // encrypted, and the password given opens it neither as user nor as owner
    EncryptionUnsupported,  // encrypted in a way we cannot decrypt (EncryptionName says which)
    OverBudget,             // the reading budget was spent before the file could be read (a repair scan)
};

}  // namespace pdf
