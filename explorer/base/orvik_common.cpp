/*
 * Builds the mini-HTML of the file-list cells and the helpers the lists share. Each formatter
 * joins an icon tag, a grey folder or location part, the escaped and hyphenated file name and, for
 * FileDraw, a faded mark. TFileDrawHandler finds a formatter by name in a fixed table, supplies
 * the current folder through its callback and fills in a missing mark through another. The file
 * also holds the upper-cased incremental-search compare, a case-insensitive quicksort, the two
 * zoom rules of the page view and the bring-to-front call.
 */
#include "explorer/base/orvik_common.h"

#include "explorer/base/hyphen_wrapper.h"
#include "platform/case_fold.h"
#include "platform/qt/qstr.h"
#include "ui/file_list_mime.h"
#include "ui/html_escape.h"
#include "ui/system_image_list.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace explorer {

namespace {

// The folder is expected to end in "/", so plain concatenation gives the full path whose icon
// index is embedded.
QString iconTag(const FileRow &row, const QString &folder) {
    return QStringLiteral("<IMG src=\"idx:%1\">").arg(FileIconIndex(folder + row.fileName));
}

// The file-name part, hyphenated for the width, each line escaped.
QString shownName(const FileRow &row, int width) {
    // Only the last path component is hyphenated, and each line is escaped after splitting. This
    // way the width counts raw characters, not entities, and the "-<br>" joins stay markup.
    QStringList lines = HyphenateLines(QFileInfo(row.fileName).fileName(), width);
    for (QString &line : lines)
        line = ui::HtmlQuote(line);
    return lines.join(QLatin1String("-<br>"));
}

// The row's mark, faded and not bold, after the name.
QString shownMark(const FileRow &row) {
    if (row.mark.isEmpty())
        return {};
    // The leading "</b>" ends the bold that the template opened before the name, so the mark is
    // shown in normal weight.
    return QLatin1String("</b><font color=\"clgray\">(") + ui::HtmlQuote(row.mark) + QLatin1String(")</font>");
}

// The folder part of a relative name without its trailing "/"; empty for a bare name.
QString folderPart(const QString &name) {
    // For example, "a/b/c.pdf" gives "a/b", "/x" gives "/" and "x" gives an empty string.
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : name.left(slash);
}

// Upper-cases through the platform's AnsiUpperCase on a std::string round trip, which is how
// umlauts get their capitals.
QString upper(const QString &s) { return platform::toQString(platform::AnsiUpperCase(platform::toStdString(s))); }

// Ordinal comparison of the upper-cased texts.
int compareUpper(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive); }

struct Named {
    const char *name;
    TFileDrawHandler::Formatter formatter;
};
// The table order is the order FormatterNames returns; FindFormatter returns the first entry whose
// name matches without regard to case.
constexpr Named Formatters[] = {
    {"FileDraw2", FileDraw2Formatter},
    {"FileDraw", FileDrawFormatter},
    {"FileDrawAllDocs", FileDrawAllDocsFormatter},
    {"FileDrawAllDocs2", FileDrawAllDocs2Formatter},
};

}  // namespace

// Bold icon line with the grey folder part, then a break and the black name, then the mark when
// the row has one.
QString FileDrawFormatter(const FileRow &row, const QString &folder, int width) {
    return iconTag(row, folder) + QLatin1String(" </b><font color=\"clgray\">") + ui::HtmlQuote(folderPart(row.fileName)) +
           QLatin1String("</font><br><b><font color=\"clblack\">") + shownName(row, width) + QLatin1String("</font>") +
           shownMark(row);
}

QString FileDraw2Formatter(const FileRow &row, const QString &folder, int width) {
    return iconTag(row, folder) + QLatin1String("<br>") + shownName(row, width);
}

// Same layout as FileDraw, but with the row's location in place of its folder part and no mark.
QString FileDrawAllDocsFormatter(const FileRow &row, const QString &folder, int width) {
    return iconTag(row, folder) + QLatin1String(" </b><font color=\"clgray\">") + ui::HtmlQuote(row.location) +
           QLatin1String("</font><br><b><font color=\"clblack\">") + shownName(row, width) + QLatin1String("</font>");
}

QString FileDrawAllDocs2Formatter(const FileRow &row, const QString &folder, int width) {
    return iconTag(row, folder) + QLatin1String(" ") + ui::HtmlQuote(row.location) + QLatin1String("<br>") +
           shownName(row, width);
}

QStringList TFileDrawHandler::FormatterNames() {
    QStringList names;
    for (const Named &f : Formatters)
        names << QLatin1String(f.name);
    return names;
}

TFileDrawHandler::Formatter TFileDrawHandler::FindFormatter(const QString &name) {
    for (const Named &f : Formatters) {
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f.formatter;
    }
    return nullptr;
}

bool TFileDrawHandler::Format(const QString &name, const FileRow &row, int width, QString &text) const {
    const Formatter formatter = FindFormatter(name);
    if (!formatter)
        return false;
    // The mark callback is asked only when the row carries no mark of its own. It works on a copy,
    // so the caller's row stays untouched, and it receives the full relative name.
    if (markOf_ && row.mark.isEmpty()) {
        FileRow marked = row;
        marked.mark = markOf_(row.fileName);
        // Without a folder callback the folder is empty, and the icon is then looked up by the
        // relative name alone.
        text = formatter(marked, folder_ ? folder_() : QString(), width);
        return true;
    }
    text = formatter(row, folder_ ? folder_() : QString(), width);
    return true;
}

int FileIconIndex(const QString &path) { return ui::SystemImageList::Instance().IconIndex(path); }

void TFileToClipBrd::CopyToClipboard() const { QApplication::clipboard()->setMimeData(ui::FileListMimeData(Files).release()); }

// For example, "bri" against "Brief.pdf" compares "BRI" with "BRI" and gives 0. An empty search
// text gives length 0 and so matches every name.
int CompareIncrementalSearch(const QString &searchText, const QString &fileName) {
    const QString a = upper(searchText);
    const QString b = upper(fileName);
    const qsizetype length = std::min(a.size(), b.size());
    return compareUpper(a.left(length), b.left(length));
}

void SortStringsCI(int low, int high, QStringList &list) {
    // Out-of-range bounds leave the list untouched; low >= high does nothing through the loop
    // condition.
    if (low < 0 || high >= list.size())
        return;
    // Hoare partition; the pivot's text is taken once, the recursion runs on the left part and
    // the loop goes on with the right one.
    while (low < high) {
        int i = low, j = high;
        // The pivot is the middle element's upper-cased text, while list elements are upper-cased
        // again at each compare.
        const QString pivot = upper(list[(low + high) / 2]);
        do {
            while (compareUpper(upper(list[i]), pivot) < 0)
                ++i;
            while (compareUpper(upper(list[j]), pivot) > 0)
                --j;
            // Swapping when i == j still moves both indices past the pivot, which ends the
            // partition loop.
            if (i <= j) {
                list.swapItemsAt(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j)
            SortStringsCI(low, j, list);
        low = i;
    }
}

double FitImageToView(QSize clientSize, QSize bitmapSize) {
    if (bitmapSize.isEmpty())
        return 0;
    // For example, with a view of 420x1020 and a bitmap of 800x500, ratioX is 0.5 and ratioY is
    // 2.0. The larger ratio, 2.0, is clamped to 1.0, while FitWholeImageToView takes the smaller,
    // 0.5. A view under 20 pixels gives a negative ratio, which is clamped to 0.1.
    const double ratioX = (clientSize.width() - 20.0) / bitmapSize.width();
    const double ratioY = (clientSize.height() - 20.0) / bitmapSize.height();
    return std::clamp(std::max(ratioX, ratioY), 0.1, 1.0);
}

double FitWholeImageToView(QSize clientSize, QSize bitmapSize) {
    if (bitmapSize.isEmpty())
        return 0;
    const double ratioX = (clientSize.width() - 20.0) / bitmapSize.width();
    const double ratioY = (clientSize.height() - 20.0) / bitmapSize.height();
    // The same example gives 0.5 here, so all 800 pixels of width fit the 400 usable ones.
    return std::clamp(std::min(ratioX, ratioY), 0.1, 1.0);
}

void ForeGround(QWidget *window) {
    // A minimised window is restored first, because raising it would otherwise leave it iconified.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    QApplication::alert(window);
}

}  // namespace explorer
