/*
 * Makes one label, a child of the panel, that fills four grid columns in place of the missing
 * editors.
 */
#include "cuscon/controls/ctlplaceholder.h"

#include <QLabel>

namespace CusConUI {

CtlPlaceholder::CtlPlaceholder(QWidget *panel)
    : AbstractControl(panel)
{
    m_label = new QLabel(tr("Control unsupported by this software version"), panel);
    m_label->setObjectName(QStringLiteral("placeholderLabel"));
}

QList<AbstractControl::PlacedWidget> CtlPlaceholder::widgets() const
{
    return {{m_label, 4}};
}

} // namespace CusConUI
