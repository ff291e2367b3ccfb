#pragma once

#include <QWidget>

#include "pxa/tree/tiaddr.h"

class CautiousComboBox;
class CautiousDoubleSpinBox;
class CautiousSpinBox;
class DeveloperEqTableModel;
class EqEditor;
class FilterOrderModel;
class PresetManager;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class UiPresetConnector;

namespace Pxa {
class DPreset;
}

namespace Pxl {
class DCRUniversal;
}

// The FIR crossover of one output: off, generated from the parameters of the
// "Generated" page, or imported (taps from a text file or from an output of
// another preset of the project). The editor designs nothing; it writes the
// parameters below "device"/"output"[n]/"crossover-fir" and shows the nominal
// latency that the page hands it. Which controls are shown and enabled
// follows the crossover type, the FIR activity, the crossover locks and some
// FIR parameters.
class CrossoverFirEditor : public QWidget
{
    Q_OBJECT

public:
    enum Mode { ModeOff = 0, ModeGenerated = 1, ModeImported = 2 };

    // Repository, preset manager and preset are borrowed.
    CrossoverFirEditor(const Pxl::DCRUniversal *configRepository, PresetManager *presetManager,
                       Pxa::DPreset *preset, int outputIndex, QWidget *parent = nullptr);

    void refresh();
    void updateModeSelector();
    void updateTapsRange();
    void setNominalLatency(int samples, bool valid);

    // The mode that "active" and "algorithm-id" encode.
    static Mode modeOf(bool active, int algorithmId);
    const Pxa::TIAddr &baseAddress() const { return m_baseAddress; }

private:
    void buildForm();
    void bindWidgets();
    void onModeChanged(int index);
    void updateLatencyTexts();
    void updateTapsInfo();
    void importFirFromFile();
    void importFirFromChannel();
    void showChannelImportDialog();
    Pxa::TIAddr firAddress() const;

    const Pxl::DCRUniversal *m_configRepository;
    PresetManager *m_presetManager;
    Pxa::DPreset *m_preset;
    int m_outputIndex;
    Pxa::TIAddr m_baseAddress;
    // The preset's child: it outlives the editor (its rules hold no pointer to it).
    UiPresetConnector *m_connector;
    FilterOrderModel *m_lowOrderModel = nullptr;
    FilterOrderModel *m_highOrderModel = nullptr;
    DeveloperEqTableModel *m_eqModel = nullptr;

    CautiousComboBox *m_strategySelector;
    QStackedWidget *m_optionsStack;
    QCheckBox *m_lowCutOffCheckBox;
    CautiousDoubleSpinBox *m_lowFrequencyBox;
    CautiousComboBox *m_lowCharacteristicBox;
    CautiousComboBox *m_lowOrderBox;
    CautiousDoubleSpinBox *m_highFrequencyBox;
    CautiousComboBox *m_highCharacteristicBox;
    CautiousComboBox *m_highOrderBox;
    QLabel *m_allowLatencyLabel;
    CautiousDoubleSpinBox *m_allowLatencyBox;
    QLabel *m_equalizeMeasurementLabel;
    QCheckBox *m_equalizeMeasurementBox;
    QLabel *m_irWindowingLabel;
    CautiousComboBox *m_irWindowingBox;
    QLabel *m_irWinLeftTypeLabel;
    CautiousComboBox *m_irWindowLeftType;
    QLabel *m_irWinLeftWidthLabel;
    CautiousDoubleSpinBox *m_irWindowLeftParam;
    QLabel *m_irWinRightTypeLabel;
    CautiousComboBox *m_irWindowRightType;
    QLabel *m_irWinRightWidthLabel;
    CautiousDoubleSpinBox *m_irWindowRightParam;
    QCheckBox *m_useOptimizerBox;
    QLabel *m_smoothingLabel;
    CautiousSpinBox *m_smoothingBox;
    CautiousSpinBox *m_tapsBox;
    QLabel *m_targetSplLabel;
    CautiousDoubleSpinBox *m_targetSplBox;
    EqEditor *m_eqEditor;
    QSpinBox *m_latencyBox;
    QSpinBox *m_latencyBox2;
    QLabel *m_importedInfoLabel;
    QPushButton *m_importFileButton;
    QPushButton *m_importChannelButton;
};
