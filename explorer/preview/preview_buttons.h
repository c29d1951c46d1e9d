#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace explorer {

// The flat buttons of the preview's bars: they take no focus, so the keys stay with the page.
QToolButton *MakePreviewButton(QWidget *parent, const QString &text, const QString &hint);

}  // namespace explorer
