#pragma once

#include <QMimeData>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// What the explorer's file lists share: the cell-template functions of a file row, the clipboard
// data of copied files, the incremental-search compare, the case-insensitive sort and the zoom
// rule of the page-image view.
namespace explorer {

// The fields of the current row a cell template reads.
struct FileRow {
    QString fileName;  // "Filename": a path relative to the row's folder, or a bare name
    QString location;  // "Location" (the views)
    QString mark = {};  // what the row is to the user beyond its name ("Eingang"); shown faded after it
};

// The template functions: row, its folder (ending in "/"), the width in bold "W"s (0 = no limit),
// the cell's mini-HTML. Names, folders and locations are escaped; the line breaks of a long name
// ("-<br>") are the template's own.
QString FileDrawFormatter(const FileRow &row, const QString &folder, int width);
QString FileDraw2Formatter(const FileRow &row, const QString &folder, int width);
QString FileDrawAllDocsFormatter(const FileRow &row, const QString &folder, int width);
QString FileDrawAllDocs2Formatter(const FileRow &row, const QString &folder, int width);

// The row templates of the main window (cell, and the text of a dragged row), kept as they stand.
inline constexpr const char *FileRowTemplate = "<FONT  size=\"2\" FONT><b>[FILENAME=FileDraw]</b></b>";
inline constexpr const char *FileDragTemplate = "<FONT color=\"#0B0B0B\"</b>[FILENAME=FileDraw2]   </b><br></FONT>";

// The four template functions under their names, for a list bound to a dataset; the folder of
// the current row comes from the form's callback.
class TFileDrawHandler {
public:
    using Formatter = QString (*)(const FileRow &, const QString &, int);
    using FolderCallback = std::function<QString()>;

    // A row's mark by its file name (a folder's ends in "/"); empty: none.
    using MarkCallback = std::function<QString(const QString &fileName)>;

    explicit TFileDrawHandler(FolderCallback folderOfCurrentRow) : folder_(std::move(folderOfCurrentRow)) {}
    void SetMarkOf(MarkCallback markOf) { markOf_ = std::move(markOf); }

    // The names in their registration order: "FileDraw2", "FileDraw", "FileDrawAllDocs",
    // "FileDrawAllDocs2".
    static QStringList FormatterNames();
    // The function of a name (compared without regard to case), null when none.
    static Formatter FindFormatter(const QString &name);
    // Runs the named function for the current row; false when there is no such function.
    bool Format(const QString &name, const FileRow &row, int width, QString &text) const;

private:
    FolderCallback folder_;
    MarkCallback markOf_;
};

// The icon of path in the system image list: an existing file or folder by its type, any other
// path by its name (a row whose file has gone still gets its icon).
int FileIconIndex(const QString &path);

// Puts the files on the clipboard for copying (the files, not their contents).
class TFileToClipBrd {
public:
    QStringList Files;
    void CopyToClipboard() const;
};

// The incremental search's compare: the typed text and the name compared without regard to case
// over the length of the shorter one, so 0 (a match) for a prefix typed in any case.
int CompareIncrementalSearch(const QString &searchText, const QString &fileName);

// Sorts list[low..high] in place without regard to case (umlauts as their capitals).
void SortStringsCI(int low, int high, QStringList &list);

// The zoom of a bitmap in a view: the larger of the two ratios of the view less 20 pixels to the
// bitmap, kept within 0.1 and 1.0, so a picture is never enlarged. 0 for an empty bitmap.
double FitImageToView(QSize clientSize, QSize bitmapSize);
// The same with the smaller ratio: the whole bitmap fits the view both ways.
double FitWholeImageToView(QSize clientSize, QSize bitmapSize);

// Brings the window to the front: restored when minimized, raised and activated (the window
// manager may refuse the focus; the task-bar entry then asks for attention). Main thread only.
void ForeGround(QWidget *window);

}  // namespace explorer
