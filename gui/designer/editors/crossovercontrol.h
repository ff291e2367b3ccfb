#pragma once

#include <QGroupBox>

#include "pxa/tree/tiaddr.h"

class FilterOrderModel;
class QComboBox;
class QDoubleSpinBox;
class QToolButton;
class UiPresetConnector;

namespace Pxa {
class DPreset;
}

// One crossover between two outputs of the working preset: the frequency,
// characteristic and order of the lower output's upper edge, the three lock
// flags that tie them to the upper output's lower edge, and the overlap
// compensation of the pair. The pair follows the lock's "output-map" values.
class CrossoverControl : public QGroupBox
{
    Q_OBJECT

public:
    // The preset is not owned and outlives the control.
    CrossoverControl(Pxa::DPreset *preset, int lockIndex, QWidget *parent = nullptr);

    int lockIndex() const { return m_lockIndex; }
    // The two outputs of the lock (lower, upper); 0 for a missing value.
    int lowerOutput() const { return outputOfLock(0); }
    int upperOutput() const { return outputOfLock(1); }
    // "device"/"output"[lower]/"inputtype" as int, 0 when there is none.
    int inputType() const;
    FilterOrderModel *orderModel() const { return m_orderModel; }

public slots:
    // "Crossover <lower>↔<upper>" with the outputs' short labels.
    void updateTitle();
    // Re-reads the lock's outputs and every value of the pair.
    void refresh() { retarget(); }

private:
    void buildForm();
    void bind();
    void retarget();
    int outputOfLock(int k) const;
    QList<Pxa::TIAddr> characteristicAddresses() const;
    void onValueChanged(const Pxa::TIAddr &address);

    Pxa::DPreset *m_preset;
    const int m_lockIndex;
    const Pxa::TIAddr m_lockAddress;
    UiPresetConnector *m_connector;
    FilterOrderModel *m_orderModel = nullptr;

    QDoubleSpinBox *m_frequencyBox = nullptr;
    QComboBox *m_characteristicBox = nullptr;
    QComboBox *m_orderBox = nullptr;
    QDoubleSpinBox *m_overlapRatioBox = nullptr;
    QToolButton *m_frequencyLockButton = nullptr;
    QToolButton *m_characteristicLockButton = nullptr;
    QToolButton *m_orderLockButton = nullptr;
    QToolButton *m_overlapActiveButton = nullptr;
};
