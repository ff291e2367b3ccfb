/*
 * Fills and runs the limiter page of one amplifier output, keeping its boxes and four limiter
 * group editors in step with a preset. The constructor builds the form and connects the signals;
 * bindLimiterAddresses() must follow, since it gives the groups their limiters and loads the first
 * values through updateFromPreset(). A user's edit goes from a box's slot through runEditorWrite()
 * into the preset, and the preset's valueChanged signal brings changes back through
 * onPresetValueChanged(). While updateFromPreset() fills the boxes, m_updating stops the number
 * boxes' slots from writing those values back.
 */
#include "designer/editors/limitereditor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/core/logcategories.h"
#include "common/editors/formutils.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "designer/editors/editorwrites.h"
#include "designer/editors/peaklimitereditor.h"
#include "designer/editors/rmslimitereditor.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/core/devicetypes.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/presetaddresses.h"

namespace {

// Both an index of the type selector and a value of limiter-type, as the selector's index is
// written to the preset unchanged.
constexpr int limiterEditorCustomType = 2;

// Range and step are not set here, so a field that needs more than the box's defaults must set
// them itself.
CautiousDoubleSpinBox *makeLimiterEditorBox(QWidget *parent, const char *name, int decimals, const QString &suffix)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

// Read-only instead of disabled: the figure stays readable, and setValue() from code still works,
// so a value the user may not edit can go on being refreshed.
void setLimiterBoxEditable(QAbstractSpinBox *box, bool editable)
{
    box->setReadOnly(!editable);
    box->setButtonSymbols(editable ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
}

// A box whose item the output lacks: disabled, showing nothing.
void showLimiterBoxEmpty(QDoubleSpinBox *box)
{
    // Moving to the minimum would otherwise emit valueChanged, and a connected slot could write
    // that minimum into the preset.
    const QSignalBlocker blocker(box);
    box->setEnabled(false);
    // Qt shows the special text in place of the number while the box is at its minimum. An empty
    // string would switch this off, hence the single space.
    box->setSpecialValueText(QStringLiteral(" "));
    box->setValue(box->minimum());
}

// Leaves signals on, so valueChanged reaches the slots; updateFromPreset() relies on m_updating to
// keep the impedance from being written back. The special text is cleared, or a value equal to the
// minimum would stay blank after showLimiterBoxEmpty().
void showLimiterBoxValue(QDoubleSpinBox *box, double value)
{
    box->setSpecialValueText(QString());
    box->setEnabled(true);
    box->setValue(value);
}

} // namespace

// The signals are connected only after buildForm(), so the start values set there reach no slot
// and write nothing to the preset.
LimiterEditor::LimiterEditor(const Pxa::AmplifierCharacteristic *hardware, Pxa::DPreset *preset, int outputIndex,
                             QWidget *parent)
    : QWidget(parent), m_hardware(hardware), m_preset(preset), m_outputAddress(Pxl::outputAddr(outputIndex))
{
    m_connector = new UiPresetConnector(preset);
    qCDebug(PxaGui::lcEditors) << "Building LimiterEditor for output" << outputIndex << "...";
    buildForm();
    // The groups need the preset before they can be bound: without one, their setAddress() only
    // remembers the address.
    m_peakLF->setPreset(preset);
    m_peakHF->setPreset(preset);
    m_rmsLF->setPreset(preset);
    m_rmsHF->setPreset(preset);
    m_connector->setBaseAddress(m_outputAddress);

    // The check box is offered for type 0 only. An output without limiter-type passes as well,
    // because an invalid QVariant converts to 0; one without limiter-configurable hides the box.
    m_connector->connectWidgetWithState(
        m_userControllableBox, Pxa::TIAddr{"limiter-configurable"},
        [outputAddress = m_outputAddress](const UiPresetConnector::PresetProxy &p) {
            const QVariant configurable = p.value(outputAddress.child(QStringLiteral("limiter-configurable")));
            const QVariant type = p.value(outputAddress.child(QStringLiteral("limiter-type")));
            return configurable.isValid() && type.toInt() == 0 ? UiPresetConnector::Enabled
                                                                 : UiPresetConnector::Hidden;
        });
    // The boxes' own writes come back through this signal too, which is why the handler blocks a
    // box's signals before it sets a value.
    connect(preset, &Pxa::DPreset::valueChanged, this, &LimiterEditor::onPresetValueChanged);
    connect(m_impedanceBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &LimiterEditor::onImpedanceChanged);
    connect(m_typeSelector, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &LimiterEditor::onLimiterTypeChanged);
    connect(m_gainBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &LimiterEditor::onGainChanged);
    connect(m_powerBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &LimiterEditor::onPowerChanged);
    connect(m_dacOutBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &LimiterEditor::onDacOutChanged);
}

// Creates the widgets that the other methods use without a null check, so it has to run before
// them.
void LimiterEditor::buildForm()
{
    setObjectName(QStringLiteral("LimiterEditor"));
    setWindowTitle(tr("Form"));
    resize(382, 553);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);

    auto *values = new QWidget(this);
    values->setObjectName(QStringLiteral("widget"));
    auto *form = new QFormLayout(values);
    form->setObjectName(QStringLiteral("formLayout_2"));
    form->setSizeConstraint(QLayout::SetMinimumSize);
    // Clears only the left and right margins; top and bottom keep the layout's defaults.
    form->setContentsMargins(0, form->contentsMargins().top(), 0, form->contentsMargins().bottom());

    auto *impedanceLabel = new QLabel(tr("Speaker Impedance"), values);
    impedanceLabel->setObjectName(QStringLiteral("speakerImpedanceLabel"));
    impedanceLabel->setMinimumWidth(120);
    m_impedanceBox = makeLimiterEditorBox(values, "speakerImpedanceDoubleSpinBox", 1, tr(" Ohm"));
    impedanceLabel->setBuddy(m_impedanceBox);
    form->addRow(impedanceLabel, m_impedanceBox);

    auto *gainLabel = new QLabel(tr("Amplifier Gain"), values);
    gainLabel->setObjectName(QStringLiteral("amplifierGainLabel"));
    m_gainBox = makeLimiterEditorBox(values, "amplifierGainDoubleSpinBox", 1, tr(" dB"));
    m_gainBox->setSingleStep(0.1);
    // Starts read-only; updateFromPreset() opens gain and power for hardware without a power
    // table.
    setLimiterBoxEditable(m_gainBox, false);
    gainLabel->setBuddy(m_gainBox);
    form->addRow(gainLabel, m_gainBox);

    m_powerLabel = new QLabel(tr("Power"), values);
    m_powerLabel->setObjectName(QStringLiteral("maximumPowerLabel"));
    m_powerBox = makeLimiterEditorBox(values, "maximumPowerDoubleSpinBox", 0, tr(" W"));
    // A QDoubleSpinBox stops at 99.99 by default and would cut a larger power down to that.
    m_powerBox->setMaximum(65000);
    m_powerBox->setSingleStep(10);
    setLimiterBoxEditable(m_powerBox, false);
    m_powerLabel->setBuddy(m_powerBox);
    form->addRow(m_powerLabel, m_powerBox);

    auto *dacOutLabel = new QLabel(tr("DAC out (effective)"), values);
    dacOutLabel->setObjectName(QStringLiteral("preampVoltageLabel"));
    m_dacOutBox = makeLimiterEditorBox(values, "dacOutBox", 2, tr(" dBu"));
    // The default minimum of 0 would show every negative level as 0.
    m_dacOutBox->setRange(-35, 49);
    setLimiterBoxEditable(m_dacOutBox, false);
    form->addRow(dacOutLabel, m_dacOutBox);

    auto *totalGainLabel = new QLabel(tr("Total Gain (from analog in)"), values);
    totalGainLabel->setObjectName(QStringLiteral("totalGainAnalogInLabel"));
    m_totalGainBox = new CautiousDoubleSpinBox(values);
    m_totalGainBox->setObjectName(QStringLiteral("totalGainAnalogInDoubleSpinBox"));
    m_totalGainBox->setDecimals(1);
    // A total gain can be negative, so the range has to reach below 0 here as well.
    m_totalGainBox->setRange(-999, 999);
    m_totalGainBox->setSuffix(tr(" dB"));
    setLimiterBoxEditable(m_totalGainBox, false);
    form->addRow(totalGainLabel, m_totalGainBox);
    layout->addWidget(values);

    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_typeSelector = new CautiousComboBox(this);
    m_typeSelector->setObjectName(QStringLiteral("limiterTypeSelector"));
    // The order is fixed by the stored values: index 0 to 3 is read from and written to
    // limiter-type as it stands, so an entry cannot be moved without changing what presets mean.
    m_typeSelector->addItems({tr("Simple"), tr("2 Band"), tr("Custom"), tr("Off")});
    m_typeSelector->setCurrentIndex(limiterEditorCustomType);
    layout->addWidget(m_typeSelector);

    m_zorCompatWarning = new QLabel(tr("NOTE: Custom band limiters require ZOR DSP v4 with FW1.0.6.0 or higher"), this);
    m_zorCompatWarning->setObjectName(QStringLiteral("zorCompatWarning"));
    m_zorCompatWarning->setWordWrap(true);
    layout->addWidget(m_zorCompatWarning);

    auto *controllable = new QHBoxLayout;
    controllable->setObjectName(QStringLiteral("horizontalLayout"));
    m_userControllableBox = new QCheckBox(tr("User Controllable Limiter"), this);
    m_userControllableBox->setObjectName(QStringLiteral("userControllableBox"));
    m_controllerWarning = new QLabel(this);
    m_controllerWarning->setObjectName(QStringLiteral("controllerWarning"));
    m_controllerWarning->setPixmap(QPixmap(QStringLiteral(":/resources/warning_16x14.png")));
    m_controllerWarning->setToolTip(tr("Setting has no effect unless\noutput is user controllable, too"));
    controllable->addWidget(m_userControllableBox);
    controllable->addWidget(m_controllerWarning);
    controllable->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(controllable);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_peakLF = new PeakLimiterEditor(this);
    m_peakLF->setObjectName(QStringLiteral("peakLFGroup"));
    m_peakLF->setTitle(tr("Peak (LF Limiter Band)"));
    m_peakHF = new PeakLimiterEditor(this);
    m_peakHF->setObjectName(QStringLiteral("peakHFGroup"));
    m_peakHF->setTitle(tr("Peak (HF Limiter Band)"));
    m_rmsLF = new RmsLimiterEditor(this);
    m_rmsLF->setObjectName(QStringLiteral("rmsLFGroup"));
    m_rmsLF->setTitle(tr("RMS (LF Limiter Band)"));
    m_rmsHF = new RmsLimiterEditor(this);
    m_rmsHF->setObjectName(QStringLiteral("rmsHFGroup"));
    m_rmsHF->setTitle(tr("RMS (HF Limiter Band)"));
    layout->addWidget(m_peakLF);
    layout->addWidget(m_peakHF);
    layout->addWidget(m_rmsLF);
    layout->addWidget(m_rmsHF);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Can be called again when the preset's type has changed. It picks between two limiters of each
// kind, the second at last index 1, and a single broadband limiter of each kind.
void LimiterEditor::bindLimiterAddresses()
{
    const Pxa::TIAddr bandPeak = m_outputAddress.child(QStringLiteral("band-peaklimiter"));
    // Asks what the preset's description allows, not whether the limiter exists now. A group whose
    // limiter appears later is bound by its own updateFromPreset().
    if (m_preset->description()->isAddressAllowed(bandPeak)) {
        const Pxa::TIAddr bandRms = m_outputAddress.child(QStringLiteral("band-rmslimiter"));
        m_peakLF->setAddress(bandPeak);
        m_peakHF->setAddress(bandPeak.withLastIndex(1));
        m_rmsLF->setAddress(bandRms);
        m_rmsHF->setAddress(bandRms.withLastIndex(1));
        // Bound again after a switch from broadband limiters: the bands show again.
        m_peakHF->show();
        m_rmsHF->show();
    } else {
        // The LF editors serve the broadband limiters; the HF editors have nothing to edit and are
        // hidden.
        m_peakLF->setAddress(m_outputAddress.child(QStringLiteral("peaklimiter")));
        m_rmsLF->setAddress(m_outputAddress.child(QStringLiteral("rmslimiter")));
        m_peakHF->hide();
        m_rmsHF->hide();
    }
    updateFromPreset();
}

// Worked out from the preset at each call, so a change there is seen at once. Callers treat a
// negative result as no channel.
int LimiterEditor::amplifierChannel() const
{
    return Pxl::dacOutputIndex(*m_preset, m_outputAddress);
}

bool LimiterEditor::outputHolds(const QString &tag) const
{
    return m_preset->exists(m_outputAddress.child(tag));
}

// An output that is missing or has no usable channel leaves the page as it is. Past these checks,
// the group editors are refreshed before the impedance and maximum power are handed to them.
void LimiterEditor::updateFromPreset()
{
    if (!m_preset->exists(m_outputAddress))
        return;
    const int channel = amplifierChannel();
    if (channel < 0)
        return;
    // With a power table the channel must be one of the DAC outputs: given 4 outputs, 0 to 3 pass
    // and 4 returns. Without a table the upper bound is not checked.
    const bool powerTable = !m_hardware->hasNoPowerMap();
    if (channel >= m_hardware->dacOutputCount() && powerTable)
        return;

    m_connector->updateAll();
    // The groups' fields follow the preset's type too (a working preset of
    // another type copied in by a new or opened project).
    for (LimiterGroupEditor *group : QList<LimiterGroupEditor *>{m_peakLF, m_peakHF, m_rmsLF, m_rmsHF})
        group->updateFromPreset();
    const Pxa::TIAddr typeAddress = m_outputAddress.child(QStringLiteral("limiter-type"));
    const bool hasType = m_preset->exists(typeAddress);
    // A missing type counts as 0, the "Simple" entry, and the selector is then disabled.
    const int type = hasType ? m_preset->value(typeAddress).toInt() : 0;

    // Until the flag is reset at the end, the slots of the number boxes do not write to the
    // preset. A new return in between would have to reset it, or later edits by the user would no
    // longer be stored.
    m_updating = true;
    m_typeSelector->setEnabled(hasType);
    m_typeSelector->setCurrentIndex(type);
    // The titles follow the type even when the selector already showed it.
    applyLimiterTypeTitles(m_typeSelector->currentIndex());

    // Gain and power are for the user to enter only when the hardware has no power table. The DAC
    // level follows a separate property, so it can be locked while the other two are open, or the
    // reverse.
    setLimiterBoxEditable(m_gainBox, !powerTable);
    setLimiterBoxEditable(m_powerBox, !powerTable);
    setLimiterBoxEditable(m_dacOutBox, m_hardware->hasNoDacOutputs());

    if (const Pxa::TreeItem *gain = m_preset->findItem(m_outputAddress.child(QStringLiteral("extgain")))) {
        m_gainBox->setSpecialValueText(QString());
        m_gainBox->setEnabled(true);
        initSpinBoxFromItem(gain, m_gainBox);
    } else {
        showLimiterBoxEmpty(m_gainBox);
    }

    if (const Pxa::TreeItem *maxw = m_preset->findItem(m_outputAddress.child(QStringLiteral("maxw")))) {
        initSpinBoxFromItem(maxw, m_powerBox);
        m_powerBox->show();
        m_powerLabel->show();
        // Called directly because the box emits nothing when its value stays the same. The groups
        // get the stored figure, not the one the box rounds to whole watts.
        setGroupMaxPower(maxw->value().toDouble());
    } else {
        m_powerBox->hide();
        m_powerLabel->hide();
        // There is no maxw to write in this branch, so the call only looks up the power and hands
        // it to the groups.
        updatePowerFromImpedance();
    }

    updateZorCompatWarning();
    {
        const QSignalBlocker blocker(m_dacOutBox);
        m_dacOutBox->setValue(Pxl::amplifierMaxLevelDbu(*m_preset, m_outputAddress));
    }
    updateTotalGain();
    updateControllerWarning();

    const Pxa::TIAddr impedanceAddress = m_outputAddress.child(QStringLiteral("impedance"));
    if (const Pxa::TreeItem *impedance = m_preset->findItem(impedanceAddress)) {
        // Both limits are set before the value, which the box clamps to its range: with a minimum
        // of 2, a stored 1.5 is shown as 2.0.
        m_impedanceBox->setMinimum(m_hardware->minimumImpedance(channel));
        m_impedanceBox->setMaximum(impedance->description()->maximum);
        showLimiterBoxValue(m_impedanceBox, impedance->value().toDouble());
        // Passes the box's value, so the groups calculate with the clamped and rounded impedance
        // the user sees. An unchanged box emits no signal, so this cannot be left to the slot.
        setGroupImpedance(m_impedanceBox->value());
    } else {
        showLimiterBoxEmpty(m_impedanceBox);
    }
    m_updating = false;
}

// The figure is computed from the preset, not from the boxes, so a changed value must be stored
// before this runs. An output without extgain shows an empty box.
void LimiterEditor::updateTotalGain()
{
    if (!outputHolds(QStringLiteral("extgain"))) {
        showLimiterBoxEmpty(m_totalGainBox);
        return;
    }
    showLimiterBoxValue(m_totalGainBox, Pxl::outputOverallGainDb(*m_preset, m_outputAddress));
}

void LimiterEditor::setGroupImpedance(double ohm)
{
    m_peakLF->setImpedance(ohm);
    m_peakHF->setImpedance(ohm);
    m_rmsLF->setImpedance(ohm);
    m_rmsHF->setImpedance(ohm);
}

void LimiterEditor::setGroupMaxPower(double watts)
{
    m_peakLF->setMaxPower(watts);
    m_peakHF->setMaxPower(watts);
    m_rmsLF->setMaxPower(watts);
    m_rmsHF->setMaxPower(watts);
}

// The write runs inside runEditorWrite(), with a message that names the tag; callers check with
// outputHolds() first that the item exists.
void LimiterEditor::writeOutputValue(const QString &tag, double value)
{
    runEditorWrite(this, tr("Changing %1 failed").arg(tag),
                   [this, tag, value]() { m_preset->setValue(m_outputAddress.child(tag), value, true); });
}

// The groups get the new impedance even during a refresh or when the output has no impedance item;
// only the write depends on the check.
void LimiterEditor::onImpedanceChanged(double ohm)
{
    setGroupImpedance(ohm);
    if (m_updating || !outputHolds(QStringLiteral("impedance")))
        return;
    // Must come before the power update, which reads the impedance back from the preset and would
    // otherwise use the old one.
    writeOutputValue(QStringLiteral("impedance"), ohm);
    updatePowerFromImpedance();
}

// The total gain is not refreshed here: the write makes the preset report extgain, and
// onPresetValueChanged() updates it.
void LimiterEditor::onGainChanged(double db)
{
    if (m_updating || !outputHolds(QStringLiteral("extgain")))
        return;
    writeOutputValue(QStringLiteral("extgain"), db);
}

// As with the impedance, the groups are told first, and a refresh ends before the write.
void LimiterEditor::onPowerChanged(double watts)
{
    setGroupMaxPower(watts);
    if (m_updating || !outputHolds(QStringLiteral("maxw")))
        return;
    writeOutputValue(QStringLiteral("maxw"), watts);
}

// The box holds a level in dBu, so it goes through setAmplifierMaxLevelDbu() instead of being
// written to maxv as it is.
void LimiterEditor::onDacOutChanged(double dbu)
{
    if (m_updating)
        return;
    runEditorWrite(this, tr("Changing %1 failed").arg(QStringLiteral("maxv")),
                   [this, dbu]() { Pxl::setAmplifierMaxLevelDbu(*m_preset, m_outputAddress, dbu); });
}

// Runs for a choice by the user and also when updateFromPreset() moves the selector, since
// m_updating is not checked here. If the preset holds a type, the value written in that second
// case is the one just read from it.
void LimiterEditor::onLimiterTypeChanged(int type)
{
    runEditorWrite(this, tr("Changing %1 failed").arg(QStringLiteral("limiter-type")), [this, type]() {
        Pxa::trySetValue(m_preset, m_outputAddress.child(QStringLiteral("limiter-type")), type);
    });
    applyLimiterTypeTitles(type);
    updateZorCompatWarning();
}

// Type 0 renames only the LF groups because the state rule of the groups hides the second band for
// it. Type 3 hides all four, so their titles may stay as they were.
void LimiterEditor::applyLimiterTypeTitles(int type)
{
    switch (type) {
    case 0:
        m_peakLF->setTitle(tr("Peak"));
        m_rmsLF->setTitle(tr("RMS"));
        break;
    case 1:
        m_peakLF->setTitle(tr("Peak (LF Limiter Band)"));
        m_rmsLF->setTitle(tr("RMS (LF Limiter Band)"));
        m_peakHF->setTitle(tr("Peak (HF Limiter Band)"));
        m_rmsHF->setTitle(tr("RMS (HF Limiter Band)"));
        break;
    case 2:
        m_peakLF->setTitle(tr("Peak (Band 1)"));
        m_rmsLF->setTitle(tr("RMS (Band 1)"));
        m_peakHF->setTitle(tr("Peak (Band 2)"));
        m_rmsHF->setTitle(tr("RMS (Band 2)"));
        break;
    default:
        break;
    }
}

void LimiterEditor::updateZorCompatWarning()
{
    // The selector's index is read here, not the preset, so the selector must be set before this
    // is called, as updateFromPreset() does.
    m_zorCompatWarning->setVisible(m_typeSelector->currentIndex() == limiterEditorCustomType
                                   && Pxl::isZorAmpType(m_hardware->hardwareId()));
}

// Looks up the output's power for the stored impedance, stores it as maxw if the output has that
// item, and hands it to the groups either way. Without a table, a valid channel or an impedance it
// changes nothing.
void LimiterEditor::updatePowerFromImpedance()
{
    const int channel = amplifierChannel();
    if (m_hardware->hasNoPowerMap() || channel < 0 || channel >= m_hardware->dacOutputCount())
        return;
    const Pxa::TIAddr impedance = m_outputAddress.child(QStringLiteral("impedance"));
    if (!m_preset->exists(impedance))
        return;
    const double power = m_hardware->maxPowerAtImpedance(channel, m_preset->value(impedance).toDouble());
    const Pxa::TIAddr maxw = m_outputAddress.child(QStringLiteral("maxw"));
    if (m_preset->exists(maxw)) {
        runEditorWrite(this, tr("Changing %1 failed").arg(QStringLiteral("maxw")),
                       [this, maxw, power]() { m_preset->setValue(maxw, power, true); });
        // The box shows whole watts. If the table gives 1234.6, it shows 1235, and with signals on
        // onPowerChanged() would store 1235 over the exact figure.
        const QSignalBlocker blocker(m_powerBox);
        m_powerBox->setValue(power);
    }
    // The blocked box cannot tell the groups, so they are told here, with the unrounded power.
    setGroupMaxPower(power);
}

// A missing item reads as false: without limiter-configurable the warning stays hidden, while a
// missing is-special lets it show.
void LimiterEditor::updateControllerWarning()
{
    const auto flag = [this](const char *tag) {
        const Pxa::TIAddr address = m_outputAddress.child(QString::fromLatin1(tag));
        return m_preset->exists(address) && m_preset->value(address).toBool();
    };
    m_controllerWarning->setVisible(flag("limiter-configurable") && !flag("is-special"));
}

// Only the tags handled below refresh part of the page; a change of another item under the output
// passes without effect. Boxes are set with their signals blocked, so a reported value is not
// written a second time.
void LimiterEditor::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (address.startsWith(m_outputAddress)) {
        const QString tag = address.lastTag();
        if (tag == QLatin1String("maxw")) {
            const double watts = m_preset->value(address).toDouble();
            {
                const QSignalBlocker blocker(m_powerBox);
                m_powerBox->setValue(watts);
            }
            // Needed because the blocker above keeps onPowerChanged() from passing the power on.
            setGroupMaxPower(watts);
        } else if (tag == QLatin1String("extgain")) {
            // The box's own write comes back here while the user types on:
            // showing the same value again would replace the text being typed.
            const double gain = m_preset->value(address).toDouble();
            const QSignalBlocker blocker(m_gainBox);
            if (m_gainBox->value() != gain)
                m_gainBox->setValue(gain);
        } else if (tag == QLatin1String("maxv")) {
            const QSignalBlocker blocker(m_dacOutBox);
            // The level is computed again from the preset, since the box shows dBu and not the raw
            // maxv value.
            m_dacOutBox->setValue(Pxl::amplifierMaxLevelDbu(*m_preset, m_outputAddress));
        } else if (tag == QLatin1String("limiter-configurable") || tag == QLatin1String("is-special")) {
            updateControllerWarning();
        }
        // The total gain is refreshed for either of these two items, after their own boxes have
        // been set above.
        if (tag == QLatin1String("maxv") || tag == QLatin1String("extgain")) {
            if (outputHolds(QStringLiteral("maxv")) || amplifierChannel() >= 0)
                updateTotalGain();
        }
    } else if (address == Pxl::contextAddr().child(QStringLiteral("amplifier-characteristic"))) {
        // Another amplifier can change the power table, the channel check, the minimum impedance
        // and which boxes are editable, so the whole page is loaded again.
        updateFromPreset();
    }
}
