#pragma once

// The learned suggestion lists on disk and the text rules around them: one entry per line in
// "SuggestFind/" of the list folder, named by a prefix, ".SFH", the list number and ".TXT". Files
// are read as UTF-8 or, byte by byte where they are not, as Windows-1252 (older lists and the
// seed "words.txt"), and written as UTF-8 so that no character is lost.

#include <QString>
#include <QStringList>

namespace ui {

// A list file that grows past this is deleted, and its list emptied.
inline constexpr qint64 kSuggestListMaxBytes = 12582912;
// The most matches one fill shows.
inline constexpr int kSuggestMatchLimit = 1000;

// Folder + "SuggestFind/" (created) + prefix + ".SFH" + id + ".TXT", or "SFH" + id + ".TXT" for
// an empty prefix.
QString SuggestListFileName(const QString &folder, const QString &prefix, int listId);

// The entries of a list file: CR LF, CR and LF each end a line, NUL ends the text, lines stay as
// they are. A missing file gives no entries; a file that cannot be read raises.
QStringList LoadListFile(const QString &fileName);
// Replaces the file with the entries (CR LF after each) through a scratch file renamed over it.
// False, and no file, when the result would pass kSuggestListMaxBytes. Raises on write failures.
bool SaveListFile(const QString &fileName, const QStringList &entries);

// Appends to pending the lines (WholeLines) or the blank-separated words of lines: trimmed,
// without double quotes (and without "<br>" in word mode); whole lines of at least minLength,
// words longer than minLength.
void CollectEntries(const QStringList &lines, QStringList &pending, bool wholeLines, int minLength);

// The one case fold of matching: every character through the program's simple per-character
// lower-case mapping, so a typed word and an entry fold alike ("Ä" and "ä", "É" and "é").
QString FoldForMatch(const QString &text);
// The key under which entries are duplicates of each other (upper case, per character).
QString DuplicateKey(const QString &text);

// Characters that end the word before the caret: TAB LF CR blank " ! ' ( ) , - . / : ; = ? [ \ ] { }.
bool IsSuggestDelimiter(QChar c);
// How many characters directly before caret belong to the word there.
int WordLengthBeforeCaret(const QString &text, int caret);

// Trimmed, CR LF (and lone CR or LF) as one blank, runs of blanks collapsed: pasted search text.
QString NormalizeSearchText(const QString &text);

// The seed and data files the program reads from beside itself: the program folder, then
// $XDG_DATA_HOME/orvik and every $XDG_DATA_DIRS entry (default /usr/local/share:/usr/share) with
// "/orvik". Empty when none holds the file.
QString FindProgramDataFile(const QString &name);

}  // namespace ui
