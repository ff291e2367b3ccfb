#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;
class UiPresetConnector;

namespace Pxa {
class DPreset;
class TIAddr;
}

// Routes the DSP outputs of the working preset to the device's six hardware
// outputs: per hardware output a source ("Off" or "Out n") and a phase
// inversion switch. Rows of hardware outputs the preset lacks are hidden.
class ZorChannelEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HardwareOutputs = 6;

    explicit ZorChannelEditor(QWidget *parent = nullptr);

    // Binds the editor to a preset (not owned); binding again replaces the binding.
    void setPreset(Pxa::DPreset *preset);

    QComboBox *sourceBox(int h) const { return m_boxes.value(h); }
    QToolButton *phaseButton(int h) const { return m_phaseButtons.value(h); }
    QLabel *rowLabel(int h) const { return m_labels.value(h); }

public slots:
    // "Off", then "Out 1" .. "Out n" for the preset's physical outputs, in
    // every box; then the boxes show the stored sources again.
    void refillSources();

private:
    QList<QComboBox *> m_boxes;
    QList<QToolButton *> m_phaseButtons;
    QList<QLabel *> m_labels;
    QPointer<Pxa::DPreset> m_preset;
    UiPresetConnector *m_connector = nullptr;
};
