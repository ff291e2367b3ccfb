#pragma once

#include <QSize>
#include <QWidget>

#include "pxl/core/orv.h"

class LedIndicator;
class QLabel;

// The cell of a scenario device list: an LED for the device's sync state and
// its name. A state is applied only when it changes, so a pulsing LED keeps
// its animation across repaints.
class DspChanWidget : public QWidget
{
    Q_OBJECT
public:
    DspChanWidget(const QSize &ledSize, QWidget *parent = nullptr);
    ~DspChanWidget() override;

    // Shows the state; nothing when it is the one shown.
    // Takes the raw state value: a value outside the known states shows the
    // LED unchanged and no tool tip.
    void showState(int state);
    // No state: the LED is hidden.
    void clearState();
    void setText(const QString &text);

    bool hasState() const { return m_hasState; }
    int state() const { return m_state; }
    LedIndicator *led() const { return m_led; }
    QLabel *label() const { return m_label; }

private:
    void applyState(int state);

    LedIndicator *m_led;
    QLabel *m_label;
    int m_state = Pxl::Orv::Unmapped;
    bool m_hasState = false;
};
