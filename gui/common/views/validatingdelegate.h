#pragma once

#include "common/views/readonlydelegate.h"

class QValidator;

// Edits a cell's text in a line edit with the given validator (not owned) and
// styles the field by its validity; cells paint with the read-only state.
class ValidatingDelegate : public PxaGui::ReadOnlyDelegate
{
    Q_OBJECT

public:
    explicit ValidatingDelegate(QValidator *validator, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    QValidator *m_validator;
};
