#pragma once

#include "cuscon/controls/abstractcontrol.h"

class QLabel;

namespace CusConUI {

// Stands for a control of a kind this program does not know; the rest of the
// controller works.
class CtlPlaceholder : public AbstractControl
{
    Q_OBJECT
public:
    explicit CtlPlaceholder(QWidget *panel);

    void setOverflow(bool) override {}
    void setValue(const QVariant &) override {}
    QList<PlacedWidget> widgets() const override;
    void setEnabled(bool) override {}

private:
    QLabel *m_label;
};

} // namespace CusConUI
