#pragma once

#include <QDialog>

class FrequencyDoubleSpinBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class ScenarioKeyBinder;

namespace Pxl {
class ScenarioDbManager;
}

// The scenario's simulation conditions: air temperature and humidity, air
// absorption, the frequency below which levels add up with their phases, and
// the excitation signal. Every edit is written at once; hidden, the dialog
// still follows the scenario.
class ScenarioPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ScenarioPropertiesDialog(Pxl::ScenarioDbManager *db, QWidget *parent = nullptr);
    ~ScenarioPropertiesDialog() override;

private:
    void buildForm();
    void fillExcitationSignals(Pxl::ScenarioDbManager *db);

    ScenarioKeyBinder *m_binder = nullptr;
    QDoubleSpinBox *m_temperatureBox = nullptr;
    QDoubleSpinBox *m_humidityBox = nullptr;
    QCheckBox *m_airAbsorptionBox = nullptr;
    FrequencyDoubleSpinBox *m_coherentBox = nullptr;
    QComboBox *m_excitationSignalBox = nullptr;
};
