#pragma once

#include "cuscon/controls/abstractcontrol.h"

namespace PxaGui {
class Delay192Editor;
}

namespace CusConUI {

// A delay in 1/192 ms, edited in milliseconds, distances or the internal unit.
class CtlDelay : public AbstractControl
{
    Q_OBJECT
public:
    explicit CtlDelay(QWidget *panel);

    void setOverflow(bool overflow) override;
    void setValue(const QVariant &value) override;
    QList<PlacedWidget> widgets() const override;
    void setEnabled(bool enabled) override;

    PxaGui::Delay192Editor *editor() const { return m_editor; }

private:
    PxaGui::Delay192Editor *m_editor;
};

} // namespace CusConUI
