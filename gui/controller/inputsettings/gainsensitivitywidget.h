#pragma once

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class UiPresetConnector;

namespace Pxa {
class DPreset;
}

namespace TarnixCon {

// The sensitivities of the amplifier's analog, AES and network inputs: per
// kind a combo box of the usual settings beside a spin box of the sensitivity
// itself. The combo shows the entry that matches the spin box and is empty
// when none does; choosing an entry sets the spin box.
//
// The preset stores gains: analog sensitivity (dBu) = adc-in-dBu - gain,
// digital sensitivity (dBFS) = -gain.
class GainSensitivityWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GainSensitivityWidget(QWidget *parent = nullptr);

    // Binds the spin boxes to the preset's gains as deferred widgets of the
    // connector: edits reach the preset only when the connector submits them.
    void connectTo(UiPresetConnector *connector, Pxa::DPreset *preset);

    QComboBox *analogCombo() const { return m_analogCombo; }
    QComboBox *aesCombo() const { return m_aesCombo; }
    QComboBox *networkCombo() const { return m_networkCombo; }
    QDoubleSpinBox *analogSpin() const { return m_analogSpin; }
    QDoubleSpinBox *aesSpin() const { return m_aesSpin; }
    QDoubleSpinBox *networkSpin() const { return m_networkSpin; }

private:
    void pair(QComboBox *combo, QDoubleSpinBox *spin);
    void selectMatching(QComboBox *combo, double value);

    QComboBox *m_analogCombo;
    QComboBox *m_aesCombo;
    QComboBox *m_networkCombo;
    QDoubleSpinBox *m_analogSpin;
    QDoubleSpinBox *m_aesSpin;
    QDoubleSpinBox *m_networkSpin;
    bool m_updating = false;
};

} // namespace TarnixCon
