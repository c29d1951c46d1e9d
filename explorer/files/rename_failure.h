#pragma once

#include <QString>

namespace explorer {

// Why a file could not be renamed, for the message box: a German sentence for an error number.
QString RenameFailureText(int error);

}  // namespace explorer
