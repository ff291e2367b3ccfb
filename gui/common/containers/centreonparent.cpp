/*
 * Centres a child widget in its parent's own coordinates; the widget's size must be settled before
 * the call.
 */
#include "common/containers/centreonparent.h"

#include <QWidget>

namespace PxaGui {

void centreOnParent(QWidget *widget)
{
    const QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return;
    widget->move((parent->width() - widget->width()) / 2, (parent->height() - widget->height()) / 2);
}

} // namespace PxaGui
