/*
 * Builds a dialog for a scenario's simulation conditions in which each change is written at once,
 * with no step to accept or cancel. The constructor creates the fields, fills the list of signals,
 * binds each field to its key and connects the change signals. It then loads the stored values
 * through the binder, which ignores the signals this causes. A later change of a bound key made
 * elsewhere also shows up in its field.
 */
#include "scenario/editors/scenariopropertiesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/inputs/frequencydoublespinbox.h"
#include "pxl/acoustics/excitationspectra.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/editors/scenariokeybinder.h"

ScenarioPropertiesDialog::ScenarioPropertiesDialog(Pxl::ScenarioDbManager *db, QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Comes before the signals are connected: the first item added becomes current, and reporting
    // that would store 0 as the scenario's choice.
    fillExcitationSignals(db);

    m_binder = new ScenarioKeyBinder(db ? db->scenario() : nullptr, this);
    m_binder->bind(QStringLiteral("temperature"), m_temperatureBox);
    m_binder->bind(QStringLiteral("humidity"), m_humidityBox);
    m_binder->bind(QStringLiteral("air_absorption"), m_airAbsorptionBox);
    m_binder->bind(QStringLiteral("coherent_threshold"), m_coherentBox);
    m_binder->bind(QStringLiteral("excitation_spectrum"), m_excitationSignalBox);

    // Loading a value can fire this signal too, but the binder drops writes while it is showing
    // values. The same holds for the connections below.
    connect(m_temperatureBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { m_binder->write(QStringLiteral("temperature"), value); });
    connect(m_humidityBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { m_binder->write(QStringLiteral("humidity"), value); });
    connect(m_airAbsorptionBox, &QCheckBox::toggled, this,
            [this](bool on) { m_binder->write(QStringLiteral("air_absorption"), on); });
    connect(m_coherentBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { m_binder->write(QStringLiteral("coherent_threshold"), value); });
    connect(m_excitationSignalBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // No current item (a stored index that matches none) writes nothing.
        const QVariant data = m_excitationSignalBox->currentData(Qt::UserRole);
        if (data.isValid())
            m_binder->write(QStringLiteral("excitation_spectrum"), data.toInt());
    });
    // Comes after the binding, since an unbound field would keep the default it was built with.
    m_binder->refresh();
}

ScenarioPropertiesDialog::~ScenarioPropertiesDialog() = default;

void ScenarioPropertiesDialog::buildForm()
{
    setObjectName(QStringLiteral("ScenarioPropertiesDialog"));
    resize(348, 231);
    setWindowTitle(tr("Scenario Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // Holds the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *heading = new QLabel(tr("<h2>Simulation Conditions</h2>"), this);
    heading->setObjectName(QStringLiteral("label"));
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(heading);

    auto *form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    form->setSizeConstraint(QLayout::SetFixedSize);
    // Makes each label the buddy of its field, so that a shortcut in the label's text would move
    // the focus there.
    const auto addRow = [this, form](const QString &labelName, const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setObjectName(labelName);
        label->setBuddy(field);
        form->addRow(label, field);
    };

    m_temperatureBox = new QDoubleSpinBox(this);
    m_temperatureBox->setObjectName(QStringLiteral("temperatureBox"));
    m_temperatureBox->setDecimals(1);
    // The spin box forces values into this range, so the limits have to exist before a stored
    // value is shown.
    m_temperatureBox->setRange(Pxl::Scenario::minTemperature, Pxl::Scenario::maxTemperature);
    m_temperatureBox->setSingleStep(1.0);
    m_temperatureBox->setSuffix(QStringLiteral("° C"));
    // Typing is reported only when the entry is finished, so entering 25 does not store 2 on the
    // way.
    m_temperatureBox->setKeyboardTracking(false);
    addRow(QStringLiteral("temperatureLabel"), tr("Temperature"), m_temperatureBox);

    m_humidityBox = new QDoubleSpinBox(this);
    m_humidityBox->setObjectName(QStringLiteral("humidityBox"));
    // Without decimals the box rounds what it is given: 45.6 is shown as 46.
    m_humidityBox->setDecimals(0);
    m_humidityBox->setRange(Pxl::Scenario::minHumidity, Pxl::Scenario::maxHumidity);
    m_humidityBox->setSingleStep(1.0);
    m_humidityBox->setSuffix(QStringLiteral(" %"));
    // Unlike the temperature, a humidity is written while it is being typed, as soon as the text
    // is a valid value.
    m_humidityBox->setKeyboardTracking(true);
    addRow(QStringLiteral("humidityLabel"), tr("Humidity"), m_humidityBox);

    m_airAbsorptionBox = new QCheckBox(this);
    m_airAbsorptionBox->setObjectName(QStringLiteral("airAbsorptionBox"));
    addRow(QStringLiteral("airAbsorptionLabel"), tr("Air Absorption"), m_airAbsorptionBox);

    m_coherentBox = new FrequencyDoubleSpinBox(false, this);
    m_coherentBox->setObjectName(QStringLiteral("coherentBox"));
    // Values outside are moved to the nearest limit, so 10 becomes 20.
    m_coherentBox->setRange(20.0, 20000.0);
    addRow(QStringLiteral("complexSummationBelowLabel"), tr("Complex Summation Below"), m_coherentBox);

    m_excitationSignalBox = new QComboBox(this);
    m_excitationSignalBox->setObjectName(QStringLiteral("excitationSignalBox"));
    m_excitationSignalBox->setProperty("use_data", true);
    addRow(QStringLiteral("excitationSignalLabel"), tr("Excitation Signal"), m_excitationSignalBox);
    layout->addLayout(form);
}

// Tries three sources in turn, each only if the one before gave no names. Without a database it
// goes straight to the built-in names.
void ScenarioPropertiesDialog::fillExcitationSignals(Pxl::ScenarioDbManager *db)
{
    // The names of the spectra the scenario offers; a scenario handed none
    // names the built-in signals, whose numbers it stores.
    QStringList names;
    if (db && db->scenario())
        names = db->scenario()->excitationSpectra().names;
    if (names.isEmpty() && db && db->excitationSpectra())
        names = db->excitationSpectra()->names();
    if (names.isEmpty())
        names = Pxl::ExcitationSpectra::builtInNames();
    // The number of items is fixed by the scenario class and not by the list. With three names,
    // index 3 would show "3" as its text, and names beyond the count are left out. The index is
    // kept as item data because that is what gets stored.
    for (int index = 0; index < Pxl::Scenario::excitationSpectrumCount; ++index)
        m_excitationSignalBox->addItem(names.value(index, QString::number(index)), index);
}
