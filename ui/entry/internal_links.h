#pragma once

// File links in notes that stay valid on every workstation: a link holds "[SERVER]" where the
// configured server root stood, and is resolved against the local server root and the internal
// root ("[INTERN]") when it is followed. The two roots live in "_InternalRootsSetupFile.TXT".
// Link text: "file://" + the stored form with every blank written as "*", then CR LF.
//
// Copy and paste of the rich-edit context menu go through here: files on the clipboard are
// pasted as links, and a selection holding links copies the linked files (text/uri-list, plain
// paths and the GNOME file-manager list).

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QMimeData;
class QWidget;

namespace ui {

inline constexpr const char *kInternalRootsSetupFile = "_InternalRootsSetupFile.TXT";
inline constexpr std::array<const char *, 2> kLinkPlaceholders = {"[SERVER]", "[INTERN]"};

enum TLinkFlag { lfAsLink = 1, lfAddLineBreak = 2 };

// The setup file: in the settings folder when one is set, else in
// "Larkspan.Network.Alias.Docs/" of the client root (a copy of one found beside the program or in
// the data folders is placed there first when it has none).
QString GetSetupFileName();

// The two roots, each with a trailing separator unless empty; loaded for one operation.
class TInternalRootClass {
public:
    // Reads the setup file and writes it back as exactly two lines; a file that exists but cannot
    // be read leaves the roots empty and is not written over.
    void LoadRoots();
    void SaveRoots() const;
    std::array<QString, 2> Roots;
};

bool HasPlaceholder(const QString &text);
// Path in stored form (root index replaced by its placeholder, ignoring case, unless the path
// holds a placeholder already), with lfAsLink as link text, with lfAddLineBreak followed by CR LF.
QString MakeLink(const TInternalRootClass &roots, const QString &path, int flags, int index = 0);
// The existing file a link or path names, else empty. Web addresses give empty; only absolute
// paths count.
QString ResolveLink(const TInternalRootClass &roots, const QString &text);
// A fresh set of roots resolves the text to a file.
bool IsLinkTarget(const QString &text);
// Adds the stored form of fileName unless the list holds it (or fileName) already, ignoring case.
void AddFileAsLink(const TInternalRootClass &roots, const QString &fileName, QStringList &list);
// Every file below folder (sub-folders first); symlinked folders are not entered.
void AddFolderFiles(const TInternalRootClass &roots, QStringList &list, const QString &folder);
QString LinksText(const TInternalRootClass &roots, const QStringList &list, int flags, int index = 0);
// The decoded paths of the "file://" links in text that resolve, optionally only those whose
// upper-cased extension occurs in extensionFilter.
QStringList GetInternalFiles(const QString &text, const QString &extensionFilter = {});

// The files on the clipboard: its text, line by line, while every line resolves (the first line
// that does not ends the look-up), then its file URLs. True when any were found.
bool GetFilesFromClipboard(QStringList &list);
void PutFilesOnClipboard(const QStringList &files);

// Asks where to save a copy (initial folder, proposed file name); empty when cancelled.
using SaveCopyDialog = std::function<QString(const QString &initialFolder, const QString &fileName)>;
// Tests answer the dialog; an empty function brings the file dialog back.
void SetSaveCopyDialog(SaveCopyDialog dialog);

// The linked files of text to the clipboard (one file: first offered for saving a copy). True
// when done, false when text holds no link that resolves.
bool CopyLinksToClipboard(const QString &text);
// The context-menu copy: links as files, otherwise the edit's own copy.
void CopyAsLinks(QWidget *edit);
// The context-menu paste: files on the clipboard as links into a rich edit, otherwise the edit's
// own paste.
void PasteAsLinks(QWidget *edit);

}  // namespace ui
