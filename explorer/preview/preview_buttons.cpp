/*
 * Creates the flat tool buttons of the preview's bars: auto-raised, with a tooltip, and never
 * taking keyboard focus.
 */
#include "explorer/preview/preview_buttons.h"

#include <QToolButton>

namespace explorer {

QToolButton *MakePreviewButton(QWidget *parent, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace explorer
