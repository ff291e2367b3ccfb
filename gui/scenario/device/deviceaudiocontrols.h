#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

#include "pxa/tree/tiaddr.h"

class AbstractConWindowFactory;
class CautiousComboBox;
class CautiousDoubleSpinBox;
class LedIndicator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WidgetModelConnector;

namespace Pxa {
class DPreset;
class Filter;
} // namespace Pxa

namespace Pxl {
class DeviceMapper;
class DeviceObject;
class InputSelectorModel;
class PresetProvider;
class ScenarioConfiguration;
} // namespace Pxl

// The amplifier part of the device editor's "Audio Control" page: device
// type, master gain, base preset and input of an amplifier; the channel,
// input and output dialogs and the sampling rate of a second-generation
// amplifier; the beam filter-state LED; and the FIR curve source that the
// spectrum shows (the FIR of the shown device's first input).
class DeviceAudioControls : public QObject
{
    Q_OBJECT
public:
    // The sampling-rate codes the selector offers, in order.
    static const QList<int> &offeredSampleRateCodes();
    // "48 kHz" ... ; "?" for 0; "Unsupported (<code>)" otherwise.
    static QString sampleRateName(int code);
    // The rate in Hz of a code; 0 for an unknown code.
    static double sampleRateHz(int code);
    // Tooltip and colour of the LED for a filter state ("calc.filter_state_eff").
    static void showFilterState(LedIndicator *led, const QVariant &state);
    // Whether one of the preset's inputs has an input type that the
    // device's user-input choice decides.
    static bool hasSelectableInputType(const Pxa::DPreset *preset);
    // Where the FIR of the spectrum's curve lives.
    static Pxa::TIAddr firAddress();

    // The widgets are made into the editor's containers; the connector binds
    // the keys of the amplifier controls. The editor is the parent of the
    // dialogs.
    DeviceAudioControls(WidgetModelConnector *connector, QWidget *ampWidget, QWidget *amp2Widget,
                        QWidget *beamGroup, QWidget *editor);
    ~DeviceAudioControls() override;

    // None is owned; each may be null.
    void setContext(Pxl::DeviceMapper *mapper, Pxl::ScenarioConfiguration *configuration,
                    AbstractConWindowFactory *factory);

    // A new shown object: follows its key and preset changes and updates the
    // FIR curve source.
    void setObject(Pxl::DeviceObject *object);
    // After the page layout: "Add Channel..." and the sampling rate.
    void updateAmplifier2Controls();
    // Amplifiers: the base preset list and the input selector.
    void updateBasePresets();
    void updateInputSelector();

    // The FIR filter of the shown object's first input; null without one.
    std::shared_ptr<Pxa::Filter> currentFir() const { return m_fir; }

    QLineEdit *typeDisplay() const { return m_typeDisplay; }
    CautiousDoubleSpinBox *gainBox() const { return m_gainBox; }
    CautiousComboBox *basePresetSelector() const { return m_basePresetSelector; }
    QComboBox *inputSelector() const { return m_inputSelector; }
    QPushButton *addChannelButton() const { return m_addChannel; }
    QPushButton *inputsButton() const { return m_inputs; }
    QPushButton *outputsButton() const { return m_outputs; }
    QComboBox *sampleRateSelector() const { return m_sampleRate; }
    LedIndicator *filterStateLed() const { return m_led; }

signals:
    void currentFirChanged();

private:
    Pxa::DPreset *preset() const;
    // Follows the shown object's working preset.
    void bindPreset();
    std::unique_ptr<Pxl::PresetProvider> makeProvider() const;
    void updateFir();
    void updateAddChannelEnabled();
    void updateSampleRateEnabled();
    void updateSampleRateSelection();
    void onBasePresetChosen(int row);
    void onSampleRateChosen();
    void openInputs();
    void openOutputs();
    void openAddChannel();
    // Closes the dialog when the shown object goes.
    void closeWithObject(QWidget *dialog);

    QWidget *m_editor;
    QPointer<Pxl::DeviceMapper> m_mapper;
    Pxl::ScenarioConfiguration *m_configuration = nullptr;
    AbstractConWindowFactory *m_factory = nullptr;
    QPointer<Pxl::DeviceObject> m_object;
    QPointer<Pxa::DPreset> m_preset;
    QMetaObject::Connection m_objectConnection;
    // To the working preset.
    QList<QMetaObject::Connection> m_connections;
    std::shared_ptr<Pxa::Filter> m_fir;
    bool m_sampleRateGuard = false;

    Pxl::InputSelectorModel *m_inputModel;
    QLineEdit *m_typeDisplay;
    CautiousDoubleSpinBox *m_gainBox;
    CautiousComboBox *m_basePresetSelector;
    QLabel *m_inputLabel;
    QComboBox *m_inputSelector;
    QPushButton *m_addChannel;
    QPushButton *m_inputs;
    QPushButton *m_outputs;
    QComboBox *m_sampleRate;
    LedIndicator *m_led;
};
