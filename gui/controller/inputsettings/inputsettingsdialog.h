#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class ExtendedBusyAnimation;
class QTabWidget;
class UiPresetConnector;

namespace Pxa {
class DPreset;
}

namespace Pxl {
class PresetProvider;
}

namespace TarnixCon {

class GainSensitivityWidget;
class InputMixWidget;

// "Input Settings": the input mix, the input fallbacks and the sensitivities
// of the amplifier's inputs, edited on a private copy of the provider's preset.
// Save copies only the input settings into the provider's preset and has the
// provider send it; Cancel leaves the preset alone. A new preset on the device
// closes the dialog without saving, and so does the device going away (with a
// message).
class InputSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit InputSettingsDialog(std::unique_ptr<Pxl::PresetProvider> presetProvider, QWidget *parent = nullptr);
    ~InputSettingsDialog() override;

    QTabWidget *tabs() const { return m_tabs; }
    InputMixWidget *inputMix() const { return m_inputMix; }
    GainSensitivityWidget *gainSensitivity() const { return m_gainSensitivity; }
    // The dialog's own copy of the preset; null until the device's preset was available.
    Pxa::DPreset *workingPreset() const { return m_workingPreset.get(); }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setUpWorkingCopy();
    void onPresetFailed();
    void onDeviceGone();
    void setBusy(bool busy);

    std::unique_ptr<Pxl::PresetProvider> m_presetProvider;
    QTabWidget *m_tabs;
    InputMixWidget *m_inputMix;
    GainSensitivityWidget *m_gainSensitivity;
    ExtendedBusyAnimation *m_busyAnimation;
    std::unique_ptr<Pxa::DPreset> m_workingPreset;
    UiPresetConnector *m_connector = nullptr;
    // The preset the copy was taken from; it goes when its device goes.
    QPointer<Pxa::DPreset> m_livePreset;
    bool m_setUpRequested = false;
    bool m_deviceGone = false;
};

} // namespace TarnixCon
