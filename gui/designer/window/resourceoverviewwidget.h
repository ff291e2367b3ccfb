#pragma once

#include <QGroupBox>

#include "pxa/tree/itemgroup.h"
#include "pxa/tree/tiaddr.h"

class PresetManager;
class QLabel;
class QProgressBar;

namespace Pxl {
class AbstractResource;
}

// The designer's "Preset Status": how much of the device's DSP resources the
// working preset uses (delay memory, FIR taps, biquads, inputs) as bars against
// their capacity, and the preset's rule violations as a list of warnings.
class ResourceOverviewWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit ResourceOverviewWidget(PresetManager *presetManager, QWidget *parent = nullptr);

    // Shows used against capacity on the bar (capacity INT_MAX: unlimited).
    static void showResource(QProgressBar *bar, int used, int capacity);
    static QString violationsHtml(const QList<Pxa::ItemGroup> &report, bool duplicateIds);

    QLabel *messageLabel() const { return m_messageLabel; }
    QProgressBar *delayBar() const { return m_delayBar; }
    QProgressBar *firTapsBar() const { return m_firTapsBar; }
    QProgressBar *biquadsBar() const { return m_biquadsBar; }
    QProgressBar *inputsBar() const { return m_inputsBar; }

public slots:
    void updateLayout();
    void updateValues();

private:
    void onValueChanged(const Pxa::TIAddr &address);

    QLabel *m_messageLabel;
    QProgressBar *m_delayBar;
    QProgressBar *m_firTapsBar;
    QProgressBar *m_biquadsBar;
    QProgressBar *m_inputsBar;
    QLabel *m_delayLabel;
    QLabel *m_biquadsLabel;
    QLabel *m_inputsLabel;
    PresetManager *m_presetManager;
};
