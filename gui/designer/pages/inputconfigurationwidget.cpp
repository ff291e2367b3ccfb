/*
 * Lets the user set input gains, fallbacks and the source of each output. One connector ties the
 * widgets to the preset, and its state functions hide the rows of input kinds the device lacks.
 * The list of available input types drives both those rules and the entries of the output combos.
 * When that list changes, onPresetValueChanged() refills the combos first and updates the
 * connector afterwards, because a stored input can be selected only if its entry exists.
 */
#include "designer/pages/inputconfigurationwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/tables/designerpatterns.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tables/globaltables.h"
#include "pxl/rules/presetaddresses.h"

namespace {

// Input type ids looked up in the list of available inputs: 7 brings up the AES gain row, 10 the
// Dante row, and both together the AES fallback row.
const int inputPageAes = 7;
const int inputPageDante = 10;

using InputPageProxy = UiPresetConnector::PresetProxy;

// State functions see the preset only through the proxy, so the list is read from there. It may be
// stored as a QList<int>, returned as it is, or as a variant list, converted entry by entry. An
// invalid value gives an empty list, which hides the rows that depend on it.
QList<int> inputPageAvailable(const InputPageProxy &p)
{
    const QVariant value = p.value(Pxl::availableInputsAddr());
    if (value.userType() == qMetaTypeId<QList<int>>())
        return value.value<QList<int>>();
    QList<int> types;
    for (const QVariant &entry : value.toList())
        types.append(entry.toInt());
    return types;
}

// A row whose input kind is missing disappears instead of being greyed out.
UiPresetConnector::ElementState inputPageShownIf(bool shown)
{
    return shown ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
}

// The suffix is a parameter because the analog gain is shown in dB and the two digital ones in
// dBFS. The range comes later from connectRange().
CautiousDoubleSpinBox *inputPageGainBox(const QString &name, const QString &suffix, QWidget *parent)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setSuffix(suffix);
    box->setDecimals(1);
    return box;
}

} // namespace

InputConfigurationWidget::InputConfigurationWidget(PresetManager *manager, QWidget *parent)
    : AbstractConfigurationWidget(manager, false, false, parent)
    , m_connector(new UiPresetConnector(workingPreset(), this))
{
    setObjectName(QStringLiteral("InputConfigurationWidget"));
    // Addresses given to connectWidget() on this page leave out the device node, so they start at
    // tags such as analog-gain or output.
    m_connector->setBaseAddress(Pxa::TIAddr{"device"});
}

InputConfigurationWidget::~InputConfigurationWidget() = default;

QString InputConfigurationWidget::pageTitle() const
{
    return tr("Inputs");
}

QString InputConfigurationWidget::inputTypeLabel(int inputType) const
{
    const QString name = Pxa::userInputNames().value(inputType);
    if (Pxa::deviceSettingInputs().contains(inputType))
        return name;
    const int deviceType = workingPreset()->value(Pxl::contextAddr().child(QStringLiteral("device-type-id"))).toInt();
    // The suffix needs a match in both lists: device type 145 with input type 12 gets it, while
    // 145 with input type 14 does not.
    const bool only48k = (deviceType == 145 || deviceType == 152 || deviceType == 155)
                         && (inputType == 12 || inputType == 13 || inputType == 15);
    return tr("Fixed to %1").arg(only48k ? name + tr(" (only 48kHz)") : name);
}

void InputConfigurationWidget::fillInputChoices(int outputIndex, const QList<int> &inputTypes)
{
    // Also covers an output whose section has not been built yet.
    if (outputIndex < 0 || outputIndex >= m_inputChoices.size())
        return;
    QComboBox *combo = m_inputChoices.at(outputIndex);
    // Clearing and refilling moves the current index, and without the blocker the bound combo
    // would report that like a choice by the user. Adding to an empty combo selects its first
    // entry, so the stored input has to be brought back by a later updateAll().
    const QSignalBlocker blocker(combo);
    combo->clear();
    // The type id travels as item data, since the position of an entry depends on which inputs are
    // available.
    for (int type : inputTypes)
        combo->addItem(inputTypeLabel(type), type);
    // With one entry or none there is nothing to choose.
    combo->setEnabled(inputTypes.size() > 1);
}

QWidget *InputConfigurationWidget::headerWidget()
{
    auto *box = new QGroupBox(tr("Input Gains"), this);
    box->setObjectName(QStringLiteral("inputGainsBox"));
    auto *form = new QFormLayout(box);
    // A label above its field where the two do not fit the page side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    CautiousDoubleSpinBox *analog = inputPageGainBox(QStringLiteral("analogGainBox"), tr(" dB"), box);
    CautiousDoubleSpinBox *aes = inputPageGainBox(QStringLiteral("aesGainBox"), tr(" dBFS"), box);
    CautiousDoubleSpinBox *dante = inputPageGainBox(QStringLiteral("danteGainBox"), tr(" dBFS"), box);
    auto *aesLabel = new QLabel(tr("AES"), box);
    aesLabel->setObjectName(QStringLiteral("aesGainLabel"));
    auto *danteLabel = new QLabel(tr("Dante"), box);
    danteLabel->setObjectName(QStringLiteral("danteGainLabel"));
    form->addRow(tr("Analog"), analog);
    form->addRow(aesLabel, aes);
    form->addRow(danteLabel, dante);

    // Label and field of a row are separate widgets, so both get the same rule and vanish
    // together. The analog row has no rule and stays visible.
    const UiPresetConnector::StateFunction aesRule = [](const InputPageProxy &p) {
        return inputPageShownIf(inputPageAvailable(p).contains(inputPageAes));
    };
    const UiPresetConnector::StateFunction danteRule = [](const InputPageProxy &p) {
        return inputPageShownIf(inputPageAvailable(p).contains(inputPageDante));
    };
    m_connector->connectWidget(analog, Pxa::TIAddr{"analog-gain"});
    m_connector->connectRange(analog);
    m_connector->connectWidgetWithState(aes, Pxa::TIAddr{"aes-gain"}, aesRule);
    m_connector->connectRange(aes);
    m_connector->setStateFunction(aesLabel, aesRule);
    // The Dante gain is stored under the tag ultimo-gain.
    m_connector->connectWidgetWithState(dante, Pxa::TIAddr{"ultimo-gain"}, danteRule);
    m_connector->connectRange(dante);
    m_connector->setStateFunction(danteLabel, danteRule);
    return box;
}

QWidget *InputConfigurationWidget::footerWidget()
{
    auto *box = new QGroupBox(tr("Fallbacks"), this);
    box->setObjectName(QStringLiteral("fallbacksBox"));
    auto *form = new QFormLayout(box);
    // A label above its field where the two do not fit the page side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    auto *toAes = new QCheckBox(box);
    toAes->setObjectName(QStringLiteral("fallbackToAesCheck"));
    auto *toAesLabel = new QLabel(tr("Use AES as fallback for Ultimo"), box);
    toAesLabel->setObjectName(QStringLiteral("fallbackToAesLabel"));
    auto *toAnalog = new QCheckBox(box);
    toAnalog->setObjectName(QStringLiteral("fallbackToAnalogCheck"));
    form->addRow(toAesLabel, toAes);
    form->addRow(tr("Use Analog as fallback for AES+Ultimo"), toAnalog);

    // This fallback involves both kinds, so its row needs 7 and 10 in the list; either one alone
    // hides it.
    const UiPresetConnector::StateFunction bothRule = [](const InputPageProxy &p) {
        const QList<int> available = inputPageAvailable(p);
        return inputPageShownIf(available.contains(inputPageAes) && available.contains(inputPageDante));
    };
    m_connector->connectWidgetWithState(toAes, Pxa::TIAddr{"fallback-to-aes"}, bothRule);
    m_connector->setStateFunction(toAesLabel, bothRule);
    m_connector->connectWidget(toAnalog, Pxa::TIAddr{"fallback-to-analog"});
    // Shown, not checkable: the connector makes only "enabled" group boxes checkable.
    m_connector->setStateFunction(box, [](const InputPageProxy &p) {
        // Either kind is enough for the box itself. With only 7 available it remains, showing just
        // the analog fallback; with neither, the whole box is hidden.
        const QList<int> available = inputPageAvailable(p);
        return available.contains(inputPageAes) || available.contains(inputPageDante) ? UiPresetConnector::Disabled
                                                                                      : UiPresetConnector::Hidden;
    });
    return box;
}

void InputConfigurationWidget::buildOutputPage(QWidget *section, int outputIndex)
{
    const int i = outputIndex;
    auto *form = new QFormLayout(section);
    // A label above its field where the two do not fit the page side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    auto *combo = new CautiousComboBox(section);
    combo->setObjectName(QStringLiteral("fromInputCombo%1").arg(i));
    auto *special = new QCheckBox(section);
    special->setObjectName(QStringLiteral("userControllableCheck%1").arg(i));
    special->setToolTip(tr("If checked, parameters for this output\nmay later be modified by the user"));
    form->addRow(tr("From Input"), combo);
    form->addRow(tr("User Controllable Output"), special);
    // Binds the combo by item data instead of position: with the entries 7 and 10, choosing the
    // second one means input type 10, not index 1.
    UiPresetConnector::setUseData(combo);
    m_connector->connectWidget(combo, Pxa::TIAddr{"output", i, "inputtype"});
    m_connector->connectWidget(special, Pxa::TIAddr{"output", i, "is-special"});
    // fillInputChoices() looks combos up by output index, so sections have to be built in output
    // order, starting at 0.
    m_inputChoices.append(combo);
}

void InputConfigurationWidget::updateOutputPage(int outputIndex)
{
    fillInputChoices(outputIndex, Pxl::availableInputs(*workingPreset()));
}

// Selects the stored inputs, which requires the combos to have been filled by updateOutputPage()
// before.
void InputConfigurationWidget::afterRefresh()
{
    m_connector->updateAll();
}

// Connected only now, so the handler finds the combos of all outputs in place.
void InputConfigurationWidget::afterOutputWidgetsInitialized()
{
    connect(workingPreset(), &Pxa::DPreset::valueChanged, this, &InputConfigurationWidget::onPresetValueChanged);
}

void InputConfigurationWidget::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address != Pxl::availableInputsAddr())
        return;
    const QList<int> available = Pxl::availableInputs(*workingPreset());
    // The preset's output count and the number of built combos can differ; with 4 outputs and 8
    // combos, only the first 4 are refilled.
    const int n = std::min(Pxl::outputCount(*workingPreset()), int(m_inputChoices.size()));
    for (int i = 0; i < n; ++i)
        fillInputChoices(i, available);
    // The refill left the combos on their first entry. This restores the stored inputs and also
    // evaluates the AES and Dante rules against the new list.
    m_connector->updateAll();
}

QString InputConfigurationWidget::copyButtonText() const
{
    return tr("Copy Input Settings...");
}

// Copies just the values matched by this page's patterns and, unlike the EQ page, shows no message
// about differing channel counts.
void InputConfigurationWidget::copySettingsTo(Pxa::DPreset &target)
{
    Pxa::copyValuesByPatterns(workingPreset(), &target, PxaGui::DesignerPatterns::inputPagePatterns().values);
}
