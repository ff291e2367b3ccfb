#pragma once

#include <QList>

#include "designer/frame/abstractconfigurationwidget.h"

class CautiousDoubleSpinBox;
class DelayEditor;
class DeveloperEqTableModel;
class EqEditor;
class MeasurementInfoDisplay;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class UiPresetConnector;

namespace Pxl {
class DeviceStringValidator;
class MeasurementListModel;
class SystemIdValidator;
} // namespace Pxl

// The "Speakers" page of the designer: the preset's speaker metadata, the
// sampling rate of crossover presets, the measurement microphone distance
// (checked against the impulse starts of the chosen measurements), the
// automatic pre-FIR delay, and per output the measurement the FIR design
// uses, the pre-FIR delay, the channel category and the channel EQ. Every
// edit goes straight into the working preset.
class BasicConfigurationWidget : public AbstractConfigurationWidget
{
    Q_OBJECT
public:
    explicit BasicConfigurationWidget(PresetManager *manager, QWidget *parent = nullptr);
    ~BasicConfigurationWidget() override;

    QString pageTitle() const override;

    // The text of a sampling-rate code (1 "48 kHz" ... 5 "192 kHz").
    static QString samplingRateText(int code);
    // The sampling rate in Hz of a code; 0 for an unknown code.
    static int samplingRateOfCode(int code);
    // The text of a channel category code; empty for an unknown code.
    static QString channelCategoryText(int code);

public slots:
    void importMeasurement();
    void cleanUpMeasurements();
    void onMeasurementPicked(int row);
    void onMicrophoneDistanceChanged_m(double metres);
    void onMicrophoneDistanceChanged_ms(double milliseconds);
    void onMicrophoneDistanceChanged_ft(double feet);
    void afterOutputWidgetsInitialized() override;

protected:
    QWidget *headerWidget() override;
    void buildOutputPage(QWidget *section, int outputIndex) override;
    void updateOutputPage(int outputIndex) override;
    void afterRefresh() override;
    void onUnblockedByUser() override;
    int blockReason() override;
    QString copyButtonText() const override;
    void copySettingsTo(Pxa::DPreset &target) override;

private:
    struct OutputControls
    {
        QComboBox *measurement = nullptr;
        MeasurementInfoDisplay *info = nullptr;
        DelayEditor *preFirDelay = nullptr;
        QGroupBox *channelEqBox = nullptr;
        EqEditor *channelEq = nullptr;
        DeveloperEqTableModel *channelEqModel = nullptr;
    };

    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onChannelEqChanged(int outputIndex);
    bool selectMeasurementOfOutput(int outputIndex);
    void updateSampleRateChoice();
    void updateFullComponentId();
    void updateDelaySampleRates();
    void checkMicrophoneDistance();
    int outputOfSender() const;
    int presetTypeId() const;

    UiPresetConnector *m_connector;
    PresetManager *m_manager;
    Pxl::MeasurementListModel *m_measurementModel;
    CautiousDoubleSpinBox *m_distanceMetres;
    CautiousDoubleSpinBox *m_distanceMs;
    CautiousDoubleSpinBox *m_distanceFeet;
    QPushButton *m_autoPreDelay;
    QLabel *m_samplingRateLabel;
    QComboBox *m_samplingRate;
    QLineEdit *m_fullComponentId;
    DelayEditor *m_latency;
    Pxl::SystemIdValidator *m_productLineValidator;
    Pxl::DeviceStringValidator *m_stringValidator;
    Pxl::SystemIdValidator *m_componentValidator;
    Pxl::SystemIdValidator *m_presetIdValidator;
    QList<OutputControls> m_outputs;
    bool m_updating = false;
    // Between the start and the end of a reset of the measurement list.
    bool m_measurementsResetting = false;
};
