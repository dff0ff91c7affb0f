/*
 * Subclasses a list's header and gives it a white palette with its background filled.
 */
#include "HeaderCtrl.h"

#include <QPalette>
#include <QWidget>

BOOL CFrmHeaderCtrl::TakeOver(kit::CListCtrl& list)
{
    if (!SubclassHeaderOf(list)) return FALSE;
    QWidget* header = GetWidget();
    QPalette palette = header->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, Qt::white);
    header->setPalette(palette);
    // Without auto-fill the widget does not paint its palette background behind the header.
    header->setAutoFillBackground(true);
    return TRUE;
}
