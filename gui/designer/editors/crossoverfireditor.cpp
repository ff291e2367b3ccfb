/*
 * Builds and runs the form that edits the crossover FIR of one output in a preset, where the
 * filter is off, generated from settings, or imported as ready-made taps. The constructor creates
 * the widgets first, then sets the base address and the order models, and binds last, since each
 * step uses what the one before it made. Most fields travel through the connector, whose state
 * functions hide or disable them according to the crossover type, the active flag and the locks.
 * The mode selector and the tap imports bypass the connector and write to the preset through
 * runEditorWrite(). The constructor does not load the mode, texts or taps range itself; refresh()
 * does that and has to be called for them to match the preset.
 */
#include "designer/editors/crossoverfireditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

#include "common/core/logcategories.h"
#include "common/editors/uipresetconnector.h"
#include "common/dialogs/textfilefirimportdialog.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/inputs/cautiousspinbox.h"
#include "common/models/developereqtablemodel.h"
#include "common/prompt/prompter.h"
#include "designer/editors/editorwrites.h"
#include "designer/editors/eqeditor.h"
#include "designer/editors/filterordermodel.h"
#include "designer/editors/firchannelimportdialog.h"
#include "pxa/dsp/frequencygrid.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/tiba.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/measurement/textfilefirimporter.h"
#include "pxl/rules/amplifierlevels.h"

namespace {

// Value of "algorithm-id" that marks the taps as imported. modeOf() treats every other id of an
// active FIR as generated, and onModeChanged() writes 0 for that case.
constexpr int firEditorImportedAlgorithm = 254;
// Preset type for which updateLatencyTexts() names the 2.54 ms system latency; other types get
// texts without a number.
constexpr int firEditorZorPresetType = 6500;
// Upper bound for the taps box, applied even when the preset's own capacity is larger.
constexpr int firEditorMostTaps = 16384;

// Crossover types of "device"/"xover-type".
constexpr int firXoverTypeOff = 0;
// Like Off, this type hides the whole editor. The values 1 and 2 have no name here, but they do
// count: the editor is shown for them while the mode selector and the custom-only fields stay
// hidden.
constexpr int firXoverTypeIir = 3;
constexpr int firXoverTypeCustom = 4;
// Equals the row of "Manual" in the IR windowing box (Off 0, Automatic 1, Manual 2), because the
// box is bound without a converter. Reordering those items would break the window rule.
constexpr int firIrWindowingManual = 2;

using FirProxy = UiPresetConnector::PresetProxy;
using FirState = UiPresetConnector::ElementState;

QLabel *makeFirFormLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// An empty item list is allowed: the two order boxes start without rows and get theirs from a
// FilterOrderModel in the constructor.
CautiousComboBox *makeFirFormCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new CautiousComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// Keyboard tracking is off so that valueChanged waits until editing ends; typing 2000 would
// otherwise report 20 and 200 on the way. The decimals are set before the range because
// QDoubleSpinBox rounds its limits to the decimals in force.
CautiousDoubleSpinBox *makeFirFormDoubleBox(QWidget *parent, const char *name, int decimals, double minimum,
                                            double maximum, double step, const QString &suffix)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setKeyboardTracking(false);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

// A display-only box. Its minimum, -1, stands for "no value": Qt shows the special value text
// instead of the number and suffix when a spin box is at its minimum, so -1 reads "not computed"
// and 0 reads "0 smp". Raising the minimum to 0 would turn a real latency of 0 into "not
// computed".
QSpinBox *makeFirLatencyBox(QWidget *parent, const char *name)
{
    auto *box = new CautiousSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setRange(-1, 999999);
    box->setSpecialValueText(CrossoverFirEditor::tr("not computed"));
    box->setSuffix(CrossoverFirEditor::tr(" smp"));
    box->setValue(-1);
    return box;
}

// The values the rules of one output read, all of them at each evaluation, so
// that the connector learns every address a rule depends on.
struct FirRuleInputs
{
    // An invalid variant converts to 0, which is the Off type and hides the editor.
    int xoverType = 0;
    bool active = false;
    // Stored with the opposite sense of the "Low Cut-Off" check box; while it is true, the low
    // edge fields are disabled.
    bool lowPassOnly = false;
    int irWindowing = 0;
    bool equalizeMeasurement = false;
};

// Call this at the top of a rule, before any early return. A read placed behind a condition would
// be skipped in some evaluations, and the connector would then miss a dependency. The base is the
// output's "crossover-fir" node, while the crossover type is read from the device and so is shared
// by the outputs.
FirRuleInputs readFirRuleInputs(const FirProxy &p, const Pxa::TIAddr &base)
{
    FirRuleInputs in;
    in.xoverType = p.value(Pxa::TIAddr{"device", "xover-type"}).toInt();
    in.active = p.value(base.child(QStringLiteral("active"))).toBool();
    in.lowPassOnly = p.value(base.child(QStringLiteral("low-pass-only"))).toBool();
    in.irWindowing = p.value(base.child(QStringLiteral("ir-windowing"))).toInt();
    in.equalizeMeasurement = p.value(base.child(QStringLiteral("equalize-measurement"))).toBool();
    return in;
}

// The flag of the first crossover lock that has the output on the side (0: the
// lock's lower output, 1: its upper output); false when no lock has it there.
bool firLockFlag(const FirProxy &p, int output, int side, const char *flag)
{
    // Both lists are fetched before the search, so the lock addresses are read even when no lock
    // matches the output.
    const QVariantList maps = p.valuesMatching(
        Pxa::makeAddressPatternList({"device", "xover-lock", Pxa::AnyIndex, "output-map", side}));
    const QVariantList flags =
        p.valuesMatching(Pxa::makeAddressPatternList({"device", "xover-lock", Pxa::AnyIndex, flag}));
    // Entry i of both lists is taken to belong to the same lock, which requires that each lock has
    // both values. With side 1 and upper outputs 1, 2, 3, output 2 matches at i = 1 and the second
    // lock's flag is returned. The shorter list ends the search, so a difference in length cannot
    // index past the end.
    for (int i = 0; i < maps.size() && i < flags.size(); ++i) {
        if (maps.at(i).toInt() == output)
            return flags.at(i).toBool();
    }
    return false;
}

// For rules that keep a field visible but greyed out; hiding is decided separately by each rule.
FirState firEnabledIf(bool condition)
{
    return condition ? UiPresetConnector::Enabled : UiPresetConnector::Disabled;
}

} // namespace

CrossoverFirEditor::CrossoverFirEditor(const Pxl::DCRUniversal *configRepository, PresetManager *presetManager,
                                       Pxa::DPreset *preset, int outputIndex, QWidget *parent)
    : QWidget(parent)
    , m_configRepository(configRepository)
    , m_presetManager(presetManager)
    , m_preset(preset)
    , m_outputIndex(outputIndex)
{
    // Must come first: the lines below dereference the order boxes and the EQ editor that it
    // creates.
    buildForm();
    m_connector = new UiPresetConnector(preset);
    m_baseAddress = Pxa::TIAddr{"device", "output", outputIndex, "crossover-fir"};

    // The low edge uses index 0 and the high edge index 1 of "characteristic", "frequency" and
    // "order". Each order model is given the address of its own edge's characteristic. The models
    // are attached before bindWidgets(), so the order boxes already have them when they are bound.
    m_lowOrderModel = new FilterOrderModel(preset, {m_baseAddress.child(QStringLiteral("characteristic"), 0)}, this);
    m_lowOrderBox->setModel(m_lowOrderModel);
    m_highOrderModel = new FilterOrderModel(preset, {m_baseAddress.child(QStringLiteral("characteristic"), 1)}, this);
    m_highOrderBox->setModel(m_highOrderModel);

    m_eqModel = new DeveloperEqTableModel(this);
    m_eqEditor->setUp(preset, m_eqModel, tr("Target Response EQ"), m_baseAddress, false);
    // One share of the width per column, six in all, adding up to 1.00.
    m_eqEditor->setColumnProportions({0.09, 0.30, 0.22, 0.15, 0.15, 0.09});

    // bindWidgets() passes addresses relative to this one, such as {"frequency", 0}, so it has to
    // be set before the bindings are made.
    m_connector->setBaseAddress(m_baseAddress);
    bindWidgets();
}

// Creates the widgets only and reads nothing from the preset; values set here are starting values.
// The pages are added in the order Off, Generated, Imported, which must stay equal to the rows of
// the mode selector, because one index is used for both.
void CrossoverFirEditor::buildForm()
{
    setObjectName(QStringLiteral("CrossoverFirEditor"));
    setWindowTitle(tr("XoverFirEditor"));
    resize(487, 1116);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("topLayout"));
    top->addWidget(makeFirFormLabel(this, "label", tr("FIR")));
    m_strategySelector = makeFirFormCombo(this, "firStrategySelector", {tr("Off"), tr("Generated"), tr("Imported")});
    top->addWidget(m_strategySelector);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(top);

    m_optionsStack = new QStackedWidget(this);
    m_optionsStack->setObjectName(QStringLiteral("optionsStack"));
    m_optionsStack->setFrameShape(QFrame::Panel);
    layout->addWidget(m_optionsStack);

    auto *pageOff = new QWidget;
    pageOff->setObjectName(QStringLiteral("pageOff"));
    auto *offLayout = new QVBoxLayout(pageOff);
    offLayout->addWidget(makeFirFormLabel(pageOff, "label_2", tr("FIR inactive for this channel")));
    m_optionsStack->addWidget(pageOff);

    auto *pageGenerated = new QWidget;
    pageGenerated->setObjectName(QStringLiteral("pageGenerated"));
    auto *generated = new QVBoxLayout(pageGenerated);
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout_2"));
    // A label above its field where the two do not fit the editor side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    QWidget *g = pageGenerated;
    const QStringList characteristics{tr("Critical"), tr("Bessel"), tr("Butterworth"), tr("Linkwitz-Riley")};

    auto *lowPassOnlyLabel = makeFirFormLabel(g, "lowPassOnlyLabel", tr("Low Cut-Off"));
    lowPassOnlyLabel->setMinimumWidth(180);
    m_lowCutOffCheckBox = new QCheckBox(g);
    m_lowCutOffCheckBox->setObjectName(QStringLiteral("lowCutOffCheckBox"));
    form->addRow(lowPassOnlyLabel, m_lowCutOffCheckBox);
    m_lowFrequencyBox =
        makeFirFormDoubleBox(g, "lowCutOffFrequencyDoubleSpinBox", 0, 20, 20000, 10, tr(" Hz"));
    form->addRow(makeFirFormLabel(g, "lowCutOffFrequencyLabel", tr("Low Cut-Off Frequency")), m_lowFrequencyBox);
    m_lowCharacteristicBox = makeFirFormCombo(g, "lowCutOffCharacteristicComboBox", characteristics);
    form->addRow(makeFirFormLabel(g, "lowCutOffCharacteristicLabel", tr("Low Cut-Off Characteristic")),
                 m_lowCharacteristicBox);
    // Left without items; the constructor installs the model that supplies the orders.
    m_lowOrderBox = makeFirFormCombo(g, "lowCutOffOrderComboBox", {});
    form->addRow(makeFirFormLabel(g, "lowCutOffOrderLabel", tr("Low Cut-Off Order")), m_lowOrderBox);
    m_highFrequencyBox =
        makeFirFormDoubleBox(g, "highCutOffFrequencyDoubleSpinBox", 0, 50, 25000, 10, tr(" Hz"));
    m_highFrequencyBox->setValue(5000);
    form->addRow(makeFirFormLabel(g, "highCutOffFrequencyLabel", tr("High Cut-Off Frequency")), m_highFrequencyBox);
    m_highCharacteristicBox = makeFirFormCombo(g, "highCutOffCharacteristicComboBox", characteristics);
    form->addRow(makeFirFormLabel(g, "highCutOffCharacteristicLabel", tr("High Cut-Off Characteristic")),
                 m_highCharacteristicBox);
    m_highOrderBox = makeFirFormCombo(g, "highCutOffOrderComboBox", {});
    form->addRow(makeFirFormLabel(g, "highCutOffOrderLabel", tr("High Cut-Off Order")), m_highOrderBox);

    // Starting texts; updateLatencyTexts() replaces them on refresh according to the preset type.
    m_allowLatencyLabel = makeFirFormLabel(g, "allowLatencyLabel", tr("Target Latency (w/o 2.54 ms system)"));
    m_allowLatencyLabel->setToolTip(tr("Target Latency (excluding 2.54 ms system latency from Analog In)"));
    m_allowLatencyBox = makeFirFormDoubleBox(g, "allowLatencyDoubleSpinBox", 1, 0, 10, 1, tr(" ms"));
    m_allowLatencyBox->setToolTip(tr("+ 2.54 ms system latency"));
    form->addRow(m_allowLatencyLabel, m_allowLatencyBox);

    m_equalizeMeasurementLabel = makeFirFormLabel(g, "equalizeMeasurementLabel", tr("Equalize Measurement"));
    m_equalizeMeasurementBox = new QCheckBox(g);
    m_equalizeMeasurementBox->setObjectName(QStringLiteral("equalizeMeasurementCheckBox"));
    m_equalizeMeasurementBox->setMinimumHeight(20);
    m_equalizeMeasurementBox->setChecked(true);
    form->addRow(m_equalizeMeasurementLabel, m_equalizeMeasurementBox);

    m_irWindowingLabel = makeFirFormLabel(g, "irWindowingLabel", tr("IR Windowing"));
    m_irWindowingBox = makeFirFormCombo(g, "irWindowingBox", {tr("Off"), tr("Automatic"), tr("Manual")});
    form->addRow(m_irWindowingLabel, m_irWindowingBox);
    const QStringList windowTypes{tr("Tukey"), tr("Planck")};
    m_irWinLeftTypeLabel = makeFirFormLabel(g, "irWinLeftTypeLabel", tr("IR Window: Left Type"));
    m_irWindowLeftType = makeFirFormCombo(g, "irWindowLeftType", windowTypes);
    form->addRow(m_irWinLeftTypeLabel, m_irWindowLeftType);
    m_irWinLeftWidthLabel = makeFirFormLabel(g, "irWinLeftWidthLabel", tr("IR Window: Left Width"));
    m_irWindowLeftParam = makeFirFormDoubleBox(g, "irWindowLeftParam", 3, 0, 1, 0.01, QString());
    form->addRow(m_irWinLeftWidthLabel, m_irWindowLeftParam);
    m_irWinRightTypeLabel = makeFirFormLabel(g, "irWinRightTypeLabel", tr("IR Window: Right Type"));
    m_irWindowRightType = makeFirFormCombo(g, "irWindowRightType", windowTypes);
    form->addRow(m_irWinRightTypeLabel, m_irWindowRightType);
    m_irWinRightWidthLabel = makeFirFormLabel(g, "irWinRightWidthLabel", tr("IR Window: Right Width"));
    m_irWindowRightParam = makeFirFormDoubleBox(g, "irWindowRightParam", 3, 0, 1, 0.01, QString());
    form->addRow(m_irWinRightWidthLabel, m_irWindowRightParam);

    auto *useOptimizerLabel = makeFirFormLabel(g, "useOptimizerLabel", tr("Use Optimizer"));
    useOptimizerLabel->setToolTip(
        tr("<p>The optimizer may in some cases improve results, at the cost of increased computation time.</p>"));
    m_useOptimizerBox = new QCheckBox(g);
    m_useOptimizerBox->setObjectName(QStringLiteral("useOptimizerCheckBox"));
    m_useOptimizerBox->setMinimumHeight(20);
    form->addRow(useOptimizerLabel, m_useOptimizerBox);

    m_smoothingLabel =
        makeFirFormLabel(g, "sourceCurveSmoothingBandwidthLabel", tr("Source Curve Smoothing Bandwidth"));
    m_smoothingBox = new CautiousSpinBox(g);
    m_smoothingBox->setObjectName(QStringLiteral("smoothingBandwidthBox"));
    m_smoothingBox->setKeyboardTracking(false);
    // The number is the denominator of the octave fraction: 5 is displayed as "1 / 5 octave", and
    // a larger number means a narrower smoothing band.
    m_smoothingBox->setRange(1, 12);
    m_smoothingBox->setValue(5);
    m_smoothingBox->setPrefix(tr("1 / "));
    m_smoothingBox->setSuffix(tr(" octave"));
    form->addRow(m_smoothingLabel, m_smoothingBox);

    m_tapsBox = new CautiousSpinBox(g);
    m_tapsBox->setObjectName(QStringLiteral("tapsBox"));
    m_tapsBox->setKeyboardTracking(false);
    // A provisional upper limit; updateTapsRange() replaces 2048 with the limit that fits the
    // preset.
    m_tapsBox->setRange(128, 2048);
    m_tapsBox->setSingleStep(128);
    form->addRow(makeFirFormLabel(g, "tapsLabel", tr("Taps")), m_tapsBox);

    m_targetSplLabel = makeFirFormLabel(g, "targetSPLLabel", tr("Target SPL (@ 0 dBu analog)"));
    m_targetSplLabel->setWhatsThis(
        tr("<p>Target SPL at 0 dBu analog input level, or -22,88 dBFS digital input level.</p>"));
    m_targetSplLabel->setToolTip(tr("Target SPL @ 0 dBu analog in / -22,9 dBFS digital in"));
    m_targetSplBox = makeFirFormDoubleBox(g, "targetSPLBox", 1, 0, 200, 1, tr(" dB"));
    m_targetSplBox->setValue(100);
    form->addRow(m_targetSplLabel, m_targetSplBox);
    generated->addLayout(form);

    m_eqEditor = new EqEditor(g);
    m_eqEditor->setObjectName(QStringLiteral("eqEditor"));
    m_eqEditor->setMinimumHeight(200);
    m_eqEditor->setMaximumHeight(350);
    generated->addWidget(m_eqEditor);
    auto *latencyRow = new QHBoxLayout;
    latencyRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    latencyRow->addWidget(makeFirFormLabel(g, "latencyLabel_2", tr("Nominal latency introduced")));
    m_latencyBox = makeFirLatencyBox(g, "latencyBox");
    latencyRow->addWidget(m_latencyBox);
    generated->addLayout(latencyRow);
    m_optionsStack->addWidget(pageGenerated);

    auto *pageImported = new QWidget;
    pageImported->setObjectName(QStringLiteral("pageImported"));
    auto *imported = new QVBoxLayout(pageImported);
    imported->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // Placeholder text until updateTapsInfo() inserts the number of taps.
    m_importedInfoLabel =
        makeFirFormLabel(pageImported, "importedInfoLabel", tr("Using FIR of unknown origin with xxx Taps."));
    imported->addWidget(m_importedInfoLabel);
    auto *importedLatency = new QHBoxLayout;
    importedLatency->setObjectName(QStringLiteral("horizontalLayout"));
    importedLatency->addWidget(makeFirFormLabel(pageImported, "latencyLabel", tr("Nominal latency introduced")));
    m_latencyBox2 = makeFirLatencyBox(pageImported, "latencyBox2");
    importedLatency->addWidget(m_latencyBox2);
    imported->addLayout(importedLatency);
    m_importFileButton = new QPushButton(tr("Select File for Importing..."), pageImported);
    m_importFileButton->setObjectName(QStringLiteral("importFileButton"));
    imported->addWidget(m_importFileButton);
    m_importChannelButton = new QPushButton(tr("Import from Channel / Preset..."), pageImported);
    m_importChannelButton->setObjectName(QStringLiteral("importChannelButton"));
    imported->addWidget(m_importChannelButton);
    imported->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_optionsStack->addWidget(pageImported);

    // Sets the page only, not the selector; updateModeSelector() brings the two together on the
    // first refresh.
    m_optionsStack->setCurrentIndex(ModeImported);
}

// Defines the state rules first, then attaches them to the widgets. The rules are stored and run
// later, so they capture the base address and output index by value and must not refer to locals
// of this method.
void CrossoverFirEditor::bindWidgets()
{
    UiPresetConnector *c = m_connector;
    const Pxa::TIAddr base = m_baseAddress;
    const int n = m_outputIndex;

    // Applied to the editor widget itself, so types 0 and 3 hide the form as a whole and the rules
    // of the single fields only matter for the other types.
    const auto editorRule = [](const FirProxy &p) {
        const int type = p.value(Pxa::TIAddr{"device", "xover-type"}).toInt();
        return type == firXoverTypeOff || type == firXoverTypeIir ? UiPresetConnector::Hidden : UiPresetConnector::Enabled;
    };
    const auto selectorRule = [](const FirProxy &p) {
        return p.value(Pxa::TIAddr{"device", "xover-type"}).toInt() == firXoverTypeCustom ? UiPresetConnector::Enabled
                                                                                       : UiPresetConnector::Hidden;
    };
    const UiPresetConnector::StateFunction customRule = [base](const FirProxy &p) {
        const FirRuleInputs in = readFirRuleInputs(p, base);
        if (in.xoverType != firXoverTypeCustom)
            return UiPresetConnector::Hidden;
        return firEnabledIf(in.active);
    };
    // Builds a rule for a lock that sits directly under "device" and so applies whatever the
    // output. The lock is read before the type check for the same reason as the other inputs. A
    // locked field is disabled, not hidden, so its value can still be read.
    const auto customLockRule = [base](const char *lock) -> UiPresetConnector::StateFunction {
        const Pxa::TIAddr lockAddress{"device", lock};
        return [base, lockAddress](const FirProxy &p) {
            const FirRuleInputs in = readFirRuleInputs(p, base);
            const bool locked = p.value(lockAddress).toBool();
            if (in.xoverType != firXoverTypeCustom)
                return UiPresetConnector::Hidden;
            return firEnabledIf(in.active && !locked);
        };
    };
    // The window fields stay visible but disabled unless windowing is Manual. With type 4, an
    // active FIR and "ir-windowing" 1 (Automatic) they are greyed out; with 2 they can be edited.
    const UiPresetConnector::StateFunction windowRule = [base](const FirProxy &p) {
        const FirRuleInputs in = readFirRuleInputs(p, base);
        if (in.xoverType != firXoverTypeCustom)
            return UiPresetConnector::Hidden;
        return firEnabledIf(in.active && in.irWindowing == firIrWindowingManual);
    };
    // Depends on the equalize flag for visibility and, unlike the custom rules, does not test the
    // crossover type.
    const UiPresetConnector::StateFunction smoothingRule = [base](const FirProxy &p) {
        const FirRuleInputs in = readFirRuleInputs(p, base);
        if (!in.equalizeMeasurement)
            return UiPresetConnector::Hidden;
        return firEnabledIf(in.active);
    };
    // Any one of the three locks on the low edge disables the check box. The flags are read into
    // locals first, because calling firLockFlag() inside the && chain would skip the later reads
    // once one operand is false.
    const UiPresetConnector::StateFunction lowPassRule = [base, n](const FirProxy &p) {
        const FirRuleInputs in = readFirRuleInputs(p, base);
        const bool frequency = firLockFlag(p, n, 1, "frequency-locked");
        const bool order = firLockFlag(p, n, 1, "order-locked");
        const bool characteristic = firLockFlag(p, n, 1, "characteristic-locked");
        return firEnabledIf(in.active && !frequency && !order && !characteristic);
    };
    // The low edge of this output is the one it shares with the output below it, so the lock to
    // ask is the one that has this output as its upper output (side 1). The rule keeps the bare
    // pointer to the lock name, so callers have to pass a string literal or another string that
    // outlives the connector's rules.
    const auto lowCutOffRule = [base, n](const char *lock) -> UiPresetConnector::StateFunction {
        return [base, n, lock](const FirProxy &p) {
            const FirRuleInputs in = readFirRuleInputs(p, base);
            const bool locked = firLockFlag(p, n, 1, lock);
            return firEnabledIf(in.active && !in.lowPassOnly && !locked);
        };
    };
    // Mirror of the low edge: here this output is the lower one of the lock (side 0).
    // Low-pass-only does not matter, since that setting removes the low edge alone.
    const auto highCutOffRule = [base, n](const char *lock) -> UiPresetConnector::StateFunction {
        return [base, n, lock](const FirProxy &p) {
            const FirRuleInputs in = readFirRuleInputs(p, base);
            const bool locked = firLockFlag(p, n, 0, lock);
            return firEnabledIf(in.active && !locked);
        };
    };
    const UiPresetConnector::Converter negate = [](const QVariant &v) { return QVariant(!v.toBool()); };
    // Orders start at 1 and combo box rows at 0, so order 4 is shown in row 3, and choosing row 3
    // stores order 4.
    const UiPresetConnector::Converter orderToRow = [](const QVariant &v) { return QVariant(v.toInt() - 1); };
    const UiPresetConnector::Converter rowToOrder = [](const QVariant &v) { return QVariant(v.toInt() + 1); };

    c->setStateFunction(this, editorRule);
    c->setStateFunction(m_strategySelector, selectorRule);
    c->connectWidgetWithState(m_lowCutOffCheckBox, Pxa::TIAddr{"low-pass-only"}, lowPassRule);
    // Checked means that a low cut-off exists, which is stored as "low-pass-only" false. Negation
    // is its own inverse, so one converter serves both directions.
    c->setConverters(m_lowCutOffCheckBox, negate, negate);
    c->connectWidgetWithState(m_lowFrequencyBox, Pxa::TIAddr{"frequency", 0}, lowCutOffRule("frequency-locked"));
    c->connectRange(m_lowFrequencyBox);
    c->connectWidgetWithState(m_highFrequencyBox, Pxa::TIAddr{"frequency", 1}, highCutOffRule("frequency-locked"));
    c->connectRange(m_highFrequencyBox);
    c->connectWidgetWithState(m_allowLatencyBox, Pxa::TIAddr{"target-delay"}, customLockRule("delay-locked"));
    c->connectRange(m_allowLatencyBox);
    c->connectWidgetWithState(m_targetSplBox, Pxa::TIAddr{"target-spl"}, customLockRule("spl-locked"));
    c->connectRange(m_targetSplBox);
    // The labels of lockable fields use the rule without the lock, so a lock greys out the field
    // while its label stays enabled.
    c->setStateFunction(m_targetSplLabel, customRule);
    c->setStateFunction(m_allowLatencyLabel, customRule);
    c->connectWidgetWithState(m_equalizeMeasurementBox, Pxa::TIAddr{"equalize-measurement"}, customRule);
    c->connectWidgetWithState(m_irWindowingBox, Pxa::TIAddr{"ir-windowing"}, customRule);
    c->connectWidget(m_useOptimizerBox, Pxa::TIAddr{"use-optimizer"});
    c->setStateFunction(m_equalizeMeasurementLabel, customRule);
    c->setStateFunction(m_irWindowingLabel, customRule);
    c->connectWidgetWithState(m_irWindowLeftParam, Pxa::TIAddr{"window-parameter", 0}, windowRule);
    c->connectWidgetWithState(m_irWindowRightParam, Pxa::TIAddr{"window-parameter", 1}, windowRule);
    c->connectWidgetWithState(m_irWindowLeftType, Pxa::TIAddr{"window-type", 0}, windowRule);
    c->connectWidgetWithState(m_irWindowRightType, Pxa::TIAddr{"window-type", 1}, windowRule);
    for (QLabel *label : {m_irWinLeftTypeLabel, m_irWinRightTypeLabel, m_irWinLeftWidthLabel, m_irWinRightWidthLabel})
        c->setStateFunction(label, windowRule);
    c->connectWidgetWithState(m_smoothingBox, Pxa::TIAddr{"smoothing-oct-fraction"}, smoothingRule);
    c->connectRange(m_smoothingBox);
    c->setStateFunction(m_smoothingLabel, smoothingRule);
    c->connectWidget(m_tapsBox, Pxa::TIAddr{"taps"});
    c->connectWidgetWithState(m_lowCharacteristicBox, Pxa::TIAddr{"characteristic", 0},
                              lowCutOffRule("characteristic-locked"));
    c->connectWidgetWithState(m_highCharacteristicBox, Pxa::TIAddr{"characteristic", 1},
                              highCutOffRule("characteristic-locked"));
    c->connectWidgetWithState(m_lowOrderBox, Pxa::TIAddr{"order", 0}, lowCutOffRule("order-locked"));
    c->setConverters(m_lowOrderBox, rowToOrder, orderToRow);
    c->connectWidgetWithState(m_highOrderBox, Pxa::TIAddr{"order", 1}, highCutOffRule("order-locked"));
    c->setConverters(m_highOrderBox, rowToOrder, orderToRow);

    // Connected only now because filling the combo box in buildForm() already moves its index from
    // -1 to 0. An earlier connection would have run onModeChanged() with Off and written that to
    // the preset.
    connect(m_strategySelector, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CrossoverFirEditor::onModeChanged);
    connect(m_importFileButton, &QPushButton::clicked, this, &CrossoverFirEditor::importFirFromFile);
    connect(m_importChannelButton, &QPushButton::clicked, this, &CrossoverFirEditor::importFirFromChannel);
}

// The active flag wins over the algorithm: inactive with id 254 is Off, active with 254 is
// Imported, and active with any other id, such as 0 or 7, is Generated.
CrossoverFirEditor::Mode CrossoverFirEditor::modeOf(bool active, int algorithmId)
{
    if (!active)
        return ModeOff;
    return algorithmId == firEditorImportedAlgorithm ? ModeImported : ModeGenerated;
}

// Runs when the selector changes and writes the mode to the preset. Off clears the active flag
// alone and leaves "algorithm-id" as it is; the other two modes set both values. The page is
// switched only after the write has succeeded.
void CrossoverFirEditor::onModeChanged(int index)
{
    const Pxa::TIAddr active = m_baseAddress.child(QStringLiteral("active"));
    const Pxa::TIAddr algorithm = m_baseAddress.child(QStringLiteral("algorithm-id"));
    const bool written = runEditorWrite(this, tr("Changing the FIR mode failed"), [&]() {
        if (index == ModeOff) {
            m_preset->setValue(active, false);
        } else {
            m_preset->setValue(active, true);
            m_preset->setValue(algorithm, index == ModeImported ? firEditorImportedAlgorithm : 0);
        }
    });
    if (!written) {
        // The selector shows what the preset kept.
        updateModeSelector();
        return;
    }
    // The taps label is on the Imported page, so its count is brought up to date before that page
    // appears.
    if (index == ModeImported)
        updateTapsInfo();
    m_optionsStack->setCurrentIndex(m_strategySelector->currentIndex());
}

// Shows the preset's mode without writing. A missing "active" counts as false and a missing
// "algorithm-id" as 0, so an active FIR without an id is shown as Generated.
void CrossoverFirEditor::updateModeSelector()
{
    const Pxa::TIAddr active = m_baseAddress.child(QStringLiteral("active"));
    const Pxa::TIAddr algorithm = m_baseAddress.child(QStringLiteral("algorithm-id"));
    const bool on = m_preset && m_preset->exists(active) && m_preset->value(active).toBool();
    const int id = m_preset && m_preset->exists(algorithm) ? m_preset->value(algorithm).toInt() : 0;
    {
        // Without the blocker, setting the index would call onModeChanged() and write back to the
        // preset: an active FIR with id 7 is shown as Generated, and that call would replace the 7
        // with 0. As the signal is held back, the page has to be switched explicitly below.
        const QSignalBlocker blocker(m_strategySelector);
        m_strategySelector->setCurrentIndex(modeOf(on, id));
    }
    m_optionsStack->setCurrentIndex(m_strategySelector->currentIndex());
}

void CrossoverFirEditor::updateLatencyTexts()
{
    if (m_preset->presetTypeId() == firEditorZorPresetType) {
        m_allowLatencyLabel->setToolTip(tr("Target Latency (excluding 2.54 ms system latency from Analog In)"));
        m_allowLatencyLabel->setText(tr("Target Latency (w/o 2.54 ms system)"));
        m_allowLatencyBox->setToolTip(tr("+ 2.54 ms system latency"));
    } else {
        m_allowLatencyLabel->setToolTip(tr("Target Latency (not including system latency)"));
        m_allowLatencyLabel->setText(tr("Target Latency"));
        m_allowLatencyBox->setToolTip(tr("+ system latency"));
    }
    // Without an amplifier the digital level that 0 dBu gives is not known.
    if (const Pxa::AmplifierCharacteristic *amplifier = Pxl::amplifierCharacteristic(*m_preset)) {
        // An input of 0 dBu lies below full scale by the full-scale level, hence the sign change:
        // a full scale of 22.9 dBu gives "-22.9 dBFS".
        m_targetSplLabel->setToolTip(tr("Target SPL @ 0 dBu analog in / %1 dBFS digital in")
                                         .arg(QString::number(-amplifier->adcFullScaleDbu(), 'f', 1)));
    } else {
        m_targetSplLabel->setToolTip(tr("Target SPL @ 0 dBu analog in"));
    }
}

// The upper limit is the smaller of the preset's capacity and 16384. If the capacity were below
// 128, Qt would make 128 the only legal value.
void CrossoverFirEditor::updateTapsRange()
{
    m_tapsBox->setRange(128, std::min(Pxl::firTapCapacity(*m_preset), firEditorMostTaps));
}

// The taps are stored beside the settings, not below them: for output 2 the base is
// "device"/"output"/2/"crossover-fir" and this gives "device"/"output"/2/"fir".
Pxa::TIAddr CrossoverFirEditor::firAddress() const
{
    return m_baseAddress.parent().child(QStringLiteral("fir"));
}

// Counts the taps held by the preset, and reports 0 when the output has no "fir" node.
void CrossoverFirEditor::updateTapsInfo()
{
    const Pxa::TIAddr fir = firAddress();
    const int taps = m_preset->exists(fir) ? Pxa::floatVectorOf(m_preset->value(fir)).size() : 0;
    m_importedInfoLabel->setText(tr("Using FIR with %1 taps.").arg(taps));
}

// The generated and the imported page each have a latency box, so both are set. An invalid result
// is passed on as -1, the value the boxes display as "not computed"; the samples argument is then
// ignored.
void CrossoverFirEditor::setNominalLatency(int samples, bool valid)
{
    m_latencyBox->setValue(valid ? samples : -1);
    m_latencyBox2->setValue(valid ? samples : -1);
}

// Re-reads everything shown from the preset. The taps range must be set before updateAll(): a spin
// box clamps to its range, so a preset with 4096 taps would be shown as 2048 while the box still
// had its starting limit.
void CrossoverFirEditor::refresh()
{
    updateModeSelector();
    updateLatencyTexts();
    updateTapsRange();
    m_connector->updateAll();
    updateTapsInfo();
}

void CrossoverFirEditor::importFirFromFile()
{
    // Starts at the file of the last successful import, or in the documents folder when none has
    // been remembered.
    const QString start =
        QSettings()
            .value(QStringLiteral("firImportPath"),
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .toString();
    const QString path = PxaGui::Prompter::instance().openFileName(this, tr("Import FIR Coefficients..."), start,
                                                                   tr("Text files (*.txt *.csv)"), nullptr);
    if (path.isEmpty())
        return;
    // The negated comparison also catches NaN, so any rate that is not a positive number falls
    // back to 48 kHz before the frequency grid is built.
    double sampleRate = Pxa::sampleRateOf(m_preset);
    if (!(sampleRate > 0.0))
        sampleRate = 48000.0;
    Pxl::TextFileFirImporter importer(path, Pxa::SpectrumGrid::forSampleRate(sampleRate));
    if (!importer.isFileRead()) {
        qCWarning(PxaGui::lcEditors).noquote() << "Importing FIR failed:" << importer.statusText();
        PxaGui::Prompter::critical(this, tr("FIR Import Error"),
                                   tr("The file %1 could not be read.").arg(QFileInfo(path).fileName()));
    }
    // The dialog works on the importer through a pointer, so the importer is declared first and is
    // destroyed last. Cancelling leaves the preset and the remembered path unchanged.
    TextFileFirImportDialog dialog(&importer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool written = runEditorWrite(this, tr("FIR Import Error"), [this, &importer]() {
        Pxa::writeFirTapsToItem(importer.firFilter(), m_preset->item(firAddress()));
    });
    // Called after a failed write too, so the label states what the preset holds now. The path is
    // remembered only when the write succeeded.
    updateTapsInfo();
    if (written)
        QSettings().setValue(QStringLiteral("firImportPath"), path);
}

// Saves the working preset first and opens the channel dialog from the first callback. When the
// second callback runs instead, the cursor is restored and no dialog opens.
void CrossoverFirEditor::importFirFromChannel()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Lets the wait cursor and pending repaints take effect before the save, while holding back
    // clicks and keys that could start another action.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The callback can run after the editor has been deleted, so it checks this guarded pointer
    // before using the editor. Restoring the cursor does not depend on it: override cursors are
    // stacked, and each one set needs exactly one restore. It is restored before the dialog opens,
    // which would otherwise run under the wait cursor.
    const QPointer<CrossoverFirEditor> self(this);
    m_presetManager->saveWorkingPresetThen(
        [self]() {
            QApplication::restoreOverrideCursor();
            if (self)
                self->showChannelImportDialog();
        },
        []() { QApplication::restoreOverrideCursor(); });
}

void CrossoverFirEditor::showChannelImportDialog()
{
    FirChannelImportDialog dialog(m_presetManager->presetList(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Pxa::DPreset *source = dialog.selectedPreset();
    const Pxa::TIAddr sourceAddress = dialog.selectedFirAddress();
    // Accepting the dialog does not guarantee usable taps: without a preset, an address or a value
    // at that address, the import ends and nothing is changed.
    if (!source || sourceAddress.isEmpty() || !source->exists(sourceAddress))
        return;
    qCDebug(PxaGui::lcEditors).noquote() << "Importing FIR from channel" << sourceAddress.toString();
    // The taps are read before the write begins, so the write needs only this value and not the
    // source preset. Only the "fir" value is replaced; the active flag and the algorithm id stay
    // as they are.
    const QVariant taps = source->value(sourceAddress);
    runEditorWrite(this, tr("FIR Import Error"), [this, &taps]() { m_preset->setValue(firAddress(), taps); });
    updateTapsInfo();
}
