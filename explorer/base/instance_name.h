#pragma once

#include <QString>
#include <QStringList>

namespace explorer {

// The command-line parameters the explorer reads (the host passes more).
inline constexpr int ArgCaption = 6;       // window caption and application title
inline constexpr int ArgInstanceId = 10;   // non-zero: the window stays on top and names the instance
inline constexpr int ArgDocumentRoot = 11; // a folder, or a list of titled folders in its last component

// Parameter n of args (args[0] is the program), empty when the host passed fewer.
QString Param(const QStringList &args, int n);
// Parameter 10 converted to an integer; 0 when missing or no number.
int InstanceIdOf(const QStringList &args);

// Text without the characters 1 to 31, without \ ? | > < : / * " (and blanks when removeBlanks),
// trimmed of blanks and control characters at both ends.
QString SanitizeFileName(const QString &text, bool removeBlanks);

// The instance name: the decimal ElfHash of parameter 10's text when that is a non-zero number,
// else parameter 11 cleaned as a file name without blanks; at most 200 characters.
QString BuildInstanceName(const QStringList &args);

}  // namespace explorer
