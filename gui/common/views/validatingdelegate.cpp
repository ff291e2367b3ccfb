/*
 * Creates a line edit for each edited cell; they share one validator, which must stay alive as
 * long as the delegate can open editors.
 */
#include "common/views/validatingdelegate.h"

#include <QLineEdit>

#include "common/utils/guiutils.h"

ValidatingDelegate::ValidatingDelegate(QValidator *validator, QObject *parent)
    : PxaGui::ReadOnlyDelegate(parent)
    , m_validator(validator)
{
}

QWidget *ValidatingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setValidator(m_validator);
    PxaGui::enableValidationStyling(edit);
    return edit;
}
