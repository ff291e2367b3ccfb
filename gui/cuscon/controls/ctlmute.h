#pragma once

#include "cuscon/controls/abstractcontrol.h"

class QPushButton;

namespace CusConUI {

// A mute switch. It can be used only once the devices told a mute state: until
// the first value, and while they report none, the button stays disabled. A
// partial mute of the connected channels shows as "extMute".
class CtlMute : public AbstractControl
{
    Q_OBJECT
public:
    explicit CtlMute(QWidget *panel);

    void setOverflow(bool overflow) override;
    void setValue(const QVariant &value) override;
    QList<PlacedWidget> widgets() const override;
    void setEnabled(bool enabled) override;

    QPushButton *button() const { return m_button; }

private:
    void onToggled(bool checked);
    void applyEnabling();

    QPushButton *m_button;
    bool m_enabled = true;
    bool m_available = false;
};

} // namespace CusConUI
