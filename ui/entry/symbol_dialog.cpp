/*
 * Builds the symbol picker: a frameless table of character cells above a bottom panel with two
 * buttons, laid out by hand on every resize. Each show rebuilds the grid from the settings through
 * BuildGrid, which splits the symbol string into cells with SymbolCells and sizes the dialog to
 * fit. A private delegate paints the cells. The dialog's event filter turns double clicks, Enter,
 * F3 and Escape into fokClick or a cancel, so the chosen text reaches OnSymbolChosen before the
 * dialog closes.
 */
#include "ui/entry/symbol_dialog.h"

#include "foundation/user_mode.h"
#include "platform/cp1252.h"
#include "platform/qt/qstr.h"
#include "ui/entry/suggest_forms.h"
#include "ui/look_and_feel.h"
#include "ui/window_placement.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <cmath>

namespace ui {
namespace {

// Height of the bottom button panel: eventFilter takes it off the grid's height, and BuildGrid
// adds it to the dialog's height.
constexpr int kPanelHeight = 41;
// Added to each cell when BuildGrid works out the dialog size, so the grid lines fit too.
constexpr int kGridLineWidth = 1;

// Selected cells blue with white text; a text too wide for its cell shrinks the font point by
// point (down to 4), and later cells keep the smaller font.
class SymbolCellDelegate final : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent, so the grid owns it. font_ starts from the grid's font,
    // which the constructor sets to the bold cell font before creating the delegate.
    explicit SymbolCellDelegate(QTableWidget *grid) : QStyledItemDelegate(grid), grid_(grid), font_(grid->font()) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? QColor(0, 128, 255) : QColor(Qt::white));
        const QString text = index.data(Qt::DisplayRole).toString();
        // The text is measured against the column's width, not against option.rect. font_ is
        // mutable so that this const paint can shrink it.
        while (QFontMetrics(font_).horizontalAdvance(text) > grid_->columnWidth(index.column()) &&
               font_.pointSize() > 4)
            font_.setPointSize(font_.pointSize() - 1);
        painter->setFont(font_);
        painter->setPen(selected ? Qt::white : Qt::black);
        const QFontMetrics metrics(font_);
        // Centres the text. For example, a 30-pixel cell and a 24-pixel line put the line's top 3
        // pixels down, and the baseline lies below that by the ascent.
        const int x = option.rect.left() + (option.rect.width() - metrics.horizontalAdvance(text)) / 2;
        const int y = option.rect.top() + (option.rect.height() - metrics.height()) / 2 + metrics.ascent();
        painter->drawText(x, y, text);
        // The dotted frame marks the current cell. It is white on a selected cell so it shows on
        // the blue.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(selected ? Qt::white : Qt::black, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    QTableWidget *grid_;
    mutable QFont font_;
};

}  // namespace

// The symbols are built as Windows-1252 bytes, with the loop adding every byte from 0xA2 through
// 0xBF, and are then converted to UTF-8. The parenthesised runs stay as plain text for SymbolCells
// to group.
QString DefaultSymbolString() {
    std::string bytes = "\x84\x85\x86\x87\x88\x89\x8A\x8B\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9B";
    for (int b = 0xA2; b <= 0xBF; ++b)
        bytes += static_cast<char>(b);
    bytes += "\xD7\xD8\xF8\xF7(m\xB2)(m\xB3)\x8D\xBC\xBD\xBE\xB2\xB3\xB0\xD8";
    return platform::toQString(platform::cp1252::toUtf8(bytes));
}

// Works on code points, so a character outside the BMP is one cell. For example, "a(m2)b" gives
// "a", "m2" and "b". A "(" with no ")" takes the rest of the string, "()" gives an empty cell, and
// a stray ")" is a cell of its own.
QStringList SymbolCells(const QString &symbols) {
    QStringList cells;
    const QList<uint> chars = symbols.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (chars[i] != u'(') {
            const char32_t c = chars[i];
            cells << QString::fromUcs4(&c, 1);
            continue;
        }
        QString group;
        // The loop stops on the ")", so the outer loop's ++i steps past it.
        for (++i; i < chars.size() && chars[i] != u')'; ++i) {
            const char32_t c = chars[i];
            group += QString::fromUcs4(&c, 1);
        }
        cells << group;
    }
    return cells;
}

TSymbolDlg::TSymbolDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSymbolDlg"));
    setWindowTitle(QStringLiteral("Symbol einfügen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setMinimumSize(180, 100);
    SetFormScreenCentre(this, true);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setFrameStyle(QFrame::NoFrame);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setShowGrid(true);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont cellFont(QStringLiteral("Verdana"));
    cellFont.setPixelSize(19);
    cellFont.setBold(true);
    Grid->setFont(cellFont);
    Grid->setItemDelegate(new SymbolCellDelegate(Grid));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *buttons = new QWidget(panel);
    buttons->setObjectName(QStringLiteral("Panel3"));
    FCancel = new QPushButton(QStringLiteral("&Abbruch"), buttons);
    FCancel->setGeometry(6, 10, 71, 27);
    fok = new QPushButton(QStringLiteral("&Fertig"), buttons);
    fok->setGeometry(83, 10, 65, 27);
    // With no focus and no auto-default, the keyboard stays on the grid and Return does not press
    // a button by itself. Return is handled in eventFilter instead.
    for (QPushButton *button : {FCancel, fok}) {
        button->setFlat(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(FCancel, &QPushButton::clicked, this, [this] { done(kModalCancel); });
    connect(fok, &QPushButton::clicked, this, [this] { fokClick(); });
    // The dialog is watched for resizes and keys, and the grid for keys. The viewport is watched
    // for double clicks, because a table's mouse events arrive there.
    installEventFilter(this);
    Grid->installEventFilter(this);
    Grid->viewport()->installEventFilter(this);
    panel_ = panel;
    buttons_ = buttons;
    DoSetupForm(this, 1);
}

void TSymbolDlg::BuildGrid() {
    // A stored 100 becomes 50, and a stored 10 becomes 20.
    cellSize_ = std::clamp(foundation::ReadUserModeInteger("TSymbolDlg.Grid.XY", kSymbolCellSize, {}, true), 20, 50);
    const QString fallback = DefaultSymbolString();
    QString symbols = platform::toQString(
        foundation::ReadUserModeString("TSymbolDlg.ASCII.Chars", platform::toStdString(fallback), {}, true));
    if (symbols.isEmpty())
        symbols = fallback;
    const QStringList cells = SymbolCells(symbols);
    // Columns are the rounded-up square root of the string's character count, parentheses
    // included, and at least 1. Rows divide the cell count by that, rounded up. For example, 45
    // characters give 7 columns, and 43 cells then give 7 rows.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(symbols.toUcs4().size())))));
    const int rows = std::max(1, (static_cast<int>(cells.size()) + columns - 1) / columns);
    // Clears the items from the previous show, since the grid is rebuilt each time.
    Grid->clear();
    Grid->setColumnCount(columns);
    Grid->setRowCount(rows);
    // A minimum section size of 1 keeps the header from raising cells that are sized down to 20.
    Grid->horizontalHeader()->setMinimumSectionSize(1);
    Grid->verticalHeader()->setMinimumSectionSize(1);
    Grid->horizontalHeader()->setDefaultSectionSize(cellSize_);
    Grid->verticalHeader()->setDefaultSectionSize(cellSize_);
    for (int i = 0; i < cells.size(); ++i) {
        auto *item = new QTableWidgetItem(cells[i]);
        item->setTextAlignment(Qt::AlignCenter);
        // Cells fill row by row. Slots past the last cell get no item.
        Grid->setItem(i / columns, i % columns, item);
    }
    // Starting on the first cell lets Enter choose at once.
    Grid->setCurrentCell(0, 0);
    // For example, 30-pixel cells in 7 columns and 7 rows give a width of 31 * 8 + 10 = 258 and a
    // height of 31 * 8 + 41 + 15 = 304.
    resize((cellSize_ + kGridLineWidth) * (columns + 1) + 10,
           (cellSize_ + kGridLineWidth) * (rows + 1) + kPanelHeight + 15);
}

void TSymbolDlg::fokClick() {
    const QTableWidgetItem *item = Grid->currentItem();
    // A slot without an item still closes with OK, but passes an empty string.
    const QString text = item ? item->text() : QString();
    if (OnSymbolChosen)
        OnSymbolChosen(text);
    done(kModalOk);
}

// Rebuilding on every show picks up changed settings. Focus goes to the grid after the base show,
// so keys reach the grid's filter branch.
void TSymbolDlg::showEvent(QShowEvent *event) {
    BuildGrid();
    QDialog::showEvent(event);
    Grid->setFocus();
}

bool TSymbolDlg::eventFilter(QObject *watched, QEvent *event) {
    if (watched == this && event->type() == QEvent::Resize) {
        // The grid takes everything above the panel. The buttons panel is pinned to the right
        // edge, 156 pixels wide.
        Grid->setGeometry(0, 0, width(), std::max(0, height() - kPanelHeight));
        panel_->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
        buttons_->setGeometry(width() - 156, 0, 156, kPanelHeight);
        // Returns false so that the resize itself goes on.
        return false;
    }
    // A double click anywhere in the viewport chooses the current cell. Returning true keeps the
    // table from handling the click itself.
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        fokClick();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Escape cancels from any of the watched objects.
    if (key == Qt::Key_Escape) {
        done(kModalCancel);
        return true;
    }
    // F3 chooses from anywhere. Return and Enter choose only while the event is addressed to the
    // grid.
    if (key == Qt::Key_F3 || (watched == Grid && (key == Qt::Key_Return || key == Qt::Key_Enter))) {
        fokClick();
        return true;
    }
    return false;
}

}  // namespace ui
