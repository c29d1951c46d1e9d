#pragma once

// TSymbolDlg ("Symbol einfügen"): a stay-on-top grid of special characters; Enter, F3, a double
// click or "Fertig" pass the current cell's text to OnSymbolChosen and close with OK. The symbols
// ("TSymbolDlg.ASCII.Chars": one character per cell, a run in parentheses one cell) and the cell
// size ("TSymbolDlg.Grid.XY", 20 to 50) come from the settings, written back on first use.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;
class QTableWidget;

namespace ui {

// The cell size when the settings name none.
inline constexpr int kSymbolCellSize = 30;

// The default symbols: the Windows-1252 typographic characters, ¢ to ¿, × Ø ø ÷, m² and m³, the
// byte 8D and ¼ ½ ¾ ² ³ ° Ø (as text).
QString DefaultSymbolString();
// The cells of a symbol string.
QStringList SymbolCells(const QString &symbols);

class TSymbolDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSymbolDlg(QWidget *parent = nullptr);

    std::function<void(const QString &text)> OnSymbolChosen;

    QTableWidget *Grid = nullptr;
    QPushButton *FCancel = nullptr;
    QPushButton *fok = nullptr;

    // Builds the grid from the settings and sizes the form (done when shown).
    void BuildGrid();
    // The current cell's text to OnSymbolChosen, then OK.
    void fokClick();
    int CellSize() const { return cellSize_; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int cellSize_ = kSymbolCellSize;
    QWidget *panel_ = nullptr;
    QWidget *buttons_ = nullptr;
};

}  // namespace ui
