// The optimiser settings of the beam-steering dialog: the preset list, the
// priority slider, the level over distance and the "Advanced" fields with
// every parameter of the optimiser.

#include "scenario/beamsteering/beamsteeringdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QToolBox>
#include <QVBoxLayout>

#include "common/indicators/ledindicator.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "pxl/beam/mom.h"
#include "pxl/scenario/beamsteeringalgomom.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"

namespace {

// Falls back to a null icon when there is no style instance, so a button built without one still
// gets its text.
QIcon settingsIcon(const QString &name)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    return style ? style->icon(name) : QIcon();
}

using Ranges = Pxl::Mom::OptimizerParamRanges;

// The range is set here, before callers set a value, because a spin box clamps setValue to its
// current range and Qt's default range ends at 99. With adaptive on, a step is one power of ten
// below the value: 300 moves by 10, 2000 by 100.
QSpinBox *intField(QWidget *parent, const char *name, int minimum, int maximum, bool adaptive = false)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    if (adaptive)
        box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    return box;
}

// A step of 0 selects adaptive stepping: with two decimals, 0.5 moves by 0.01 and 5.0 by 0.1. With
// tracking off, valueChanged waits until typing ends with Return or loss of focus, so half-typed
// numbers do not reach onParameterEdited.
QDoubleSpinBox *doubleField(QWidget *parent, const char *name, double minimum, double maximum, double step,
                            int decimals, bool tracking = true)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The decimals must come before the range, because setRange rounds its limits to the current
    // precision. With Qt's default of two decimals, a minimum of 0.000001 would become 0.
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    if (step > 0)
        box->setSingleStep(step);
    else
        box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    box->setKeyboardTracking(tracking);
    return box;
}

QCheckBox *checkField(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The item data repeats the row number. The parameters store the row of these lists, so the order
// of the strings carries meaning: swapping two entries would make a stored number select the other
// method.
QComboBox *listField(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], i);
    return box;
}

// The label takes its parent from the field rather than from the form, so this also works while
// the form is not yet installed in a widget, as with the FIR form.
void addRow(QFormLayout *form, const QString &label, QWidget *field, const char *labelName = nullptr)
{
    auto *text = new QLabel(label, field->parentWidget());
    if (labelName)
        text->setObjectName(QLatin1String(labelName));
    text->setBuddy(field);
    form->addRow(text, field);
}

// The body goes in unescaped so that the spans made by bold() take effect. A literal < or & in a
// translated text would be read as markup too.
QString sliderTip(const QString &body)
{
    return QStringLiteral("<html><head/><body><p>") + body + QStringLiteral("</p></body></html>");
}

QString bold(const QString &text)
{
    return QStringLiteral("<span style=\" font-weight:700;\">") + text + QStringLiteral("</span>");
}

} // namespace

// The enum value travels as item data: currentPreset reads it back and selectPreset searches for
// it, so rows can be reordered without touching either. If the box is already connected, clear()
// reports index -1, which onPresetChosen leaves after updating the slider.
void BeamsteeringDialog::fillPresetBox(QComboBox *box)
{
    box->clear();
    box->addItem(tr("Standard: Quick"), int(Pxl::Mom::Quick));
    box->addItem(tr("Standard: Medium (very robust)"), int(Pxl::Mom::Medium));
    box->addItem(tr("Standard: Best (slow)"), int(Pxl::Mom::Best));
    box->addItem(tr("Special: Split Beam"), int(Pxl::Mom::SplitBeam));
    box->addItem(tr("Special: Split Beam (alternative)"), int(Pxl::Mom::SplitBeamAlternative));
    box->addItem(tr("Custom..."), int(Pxl::Mom::Custom));
    box->setCurrentIndex(0);
}

// As with the presets, the data holds the enum value and not the row. The drop counts per doubling
// of distance, so "-3dB" from 10 m to 40 m, two doublings, means 6 dB less.
void BeamsteeringDialog::fillSplDistributionBox(QComboBox *box)
{
    box->clear();
    box->addItem(tr("Constant"), int(Pxl::Mom::ConstantSpl));
    box->addItem(tr("-1dB per distance doubling"), int(Pxl::Mom::Minus1dBPerDoubling));
    box->addItem(tr("-2dB per distance doubling"), int(Pxl::Mom::Minus2dBPerDoubling));
    box->addItem(tr("-3dB per distance doubling"), int(Pxl::Mom::Minus3dBPerDoubling));
    box->addItem(tr("-4dB per distance doubling"), int(Pxl::Mom::Minus4dBPerDoubling));
    box->addItem(tr("-5dB per distance doubling"), int(Pxl::Mom::Minus5dBPerDoubling));
    box->addItem(tr("-6dB per distance doubling"), int(Pxl::Mom::Minus6dBPerDoubling));
    box->setCurrentIndex(0);
}

// Creates the widgets and their layout but connects nothing and leaves both combo boxes empty. The
// members set here are dereferenced without a null check by connectPanel and the slots, so this
// has to run before them.
QWidget *BeamsteeringDialog::buildMomSettings()
{
    auto *group = new QGroupBox(tr("MOM Settings"), this);
    group->setObjectName(QStringLiteral("momSettings"));
    auto *grid = new QGridLayout(group);

    m_splDistributionBox = new QComboBox(group);
    m_splDistributionBox->setObjectName(QStringLiteral("splDistributionBox"));
    grid->addWidget(new QLabel(tr("SPL Distribution"), group), 0, 0);
    grid->addWidget(m_splDistributionBox, 0, 1, 1, 3);

    m_qualityBox = new QComboBox(group);
    m_qualityBox->setObjectName(QStringLiteral("qualityBox"));
    grid->addWidget(new QLabel(tr("Algorithm"), group), 1, 0);
    grid->addWidget(m_qualityBox, 1, 1, 1, 3);

    auto *splLabel = new QLabel(tr("SPL"), group);
    splLabel->setToolTip(sliderTip(tr("Maximize SPL on ") + bold(tr("Sound")) + tr(" areas. Ignore ") +
                                   bold(tr("Silence")) + tr(" areas.")));
    auto *contrastLabel = new QLabel(tr("Contrast"), group);
    contrastLabel->setToolTip(
        sliderTip(tr("Maximize contrast in SPL between ") + bold(tr("Sound")) + tr(" and ") + bold(tr("Silence")) +
                  tr(" areas. Suppress side lobes, sometimes at the cost of somewhat lower overall SPL.")));
    m_contrastSlider = new QSlider(Qt::Horizontal, group);
    m_contrastSlider->setObjectName(QStringLiteral("contrastSlider"));
    m_contrastSlider->setRange(Pxl::Mom::minContrastLevel, Pxl::Mom::maxContrastLevel);
    // Qt's default page step is 10; with 1, a click beside the handle moves the priority by a
    // single level.
    m_contrastSlider->setPageStep(1);
    grid->addWidget(new QLabel(tr("Priority"), group), 2, 0);
    grid->addWidget(splLabel, 2, 1);
    grid->addWidget(m_contrastSlider, 2, 2);
    grid->addWidget(contrastLabel, 2, 3);

    m_stateIndicator = new LedIndicator(group);
    m_stateIndicator->setObjectName(QStringLiteral("stateIndicator"));
    m_stateIndicator->setLedSize(QSize(PxaGui::px(48), PxaGui::px(48)));
    // The indicator spans two rows, so it stands beside both the reset and the run button.
    grid->addWidget(m_stateIndicator, 3, 0, 2, 1);
    m_resetBeamButton = new QPushButton(settingsIcon(QStringLiteral("recycle32")), tr("Reset Beam"), group);
    m_resetBeamButton->setObjectName(QStringLiteral("resetBeamButton"));
    // Push buttons in a QDialog are auto-default, so Return could press one. Return also commits a
    // number typed into the fields without keyboard tracking, and would then reset the beam or
    // start a run; hence the same call on the other buttons.
    m_resetBeamButton->setAutoDefault(false);
    grid->addWidget(m_resetBeamButton, 3, 1, 1, 3);
    m_runOptimizerButton = new QPushButton(settingsIcon(QStringLiteral("wand32")), tr("Run MOM"), group);
    m_runOptimizerButton->setObjectName(QStringLiteral("runOptimizerButton"));
    m_runOptimizerButton->setAutoDefault(false);
    PxaGui::setBoolStyleProperty(m_runOptimizerButton, "important", true);
    grid->addWidget(m_runOptimizerButton, 4, 1, 1, 3);
    m_runHint = new QLabel(group);
    m_runHint->setObjectName(QStringLiteral("runHintLabel"));
    // Plain text keeps characters such as < in a hint from being taken for markup, and word wrap
    // keeps a long hint from widening the panel.
    m_runHint->setTextFormat(Qt::PlainText);
    m_runHint->setWordWrap(true);
    PxaGui::setBoolStyleProperty(m_runHint, "isAlert", true);
    m_runHint->hide();
    grid->addWidget(m_runHint, 5, 0, 1, 4);
    m_advancedButton = new QPushButton(settingsIcon(QStringLiteral("article32")), tr("Advanced"), group);
    m_advancedButton->setObjectName(QStringLiteral("advancedButton"));
    // The checked state stands for the advanced fields being wanted; onPresetChosen sets it when
    // "Custom..." is selected.
    m_advancedButton->setCheckable(true);
    m_advancedButton->setAutoDefault(false);
    grid->addWidget(m_advancedButton, 6, 0, 1, 4);
    return group;
}

// Builds the parameter fields in three tool box pages plus the FIR and diagnostics sections. The
// numbers set here are starting values for the display: showParameters overwrites them with the
// optimiser's parameters. Like buildMomSettings, it must run before connectPanel.
QWidget *BeamsteeringDialog::buildAdvancedGroup()
{
    m_advancedGroup = new QGroupBox(tr("Advanced"), this);
    m_advancedGroup->setObjectName(QStringLiteral("advancedGroup"));
    auto *column = new QVBoxLayout(m_advancedGroup);
    column->addWidget(new QLabel(tr("<h2>Optimizer</h2>"), m_advancedGroup));
    m_toolBox = new QToolBox(m_advancedGroup);
    m_toolBox->setObjectName(QStringLiteral("toolBox"));
    column->addWidget(m_toolBox);

    auto *target = new QWidget(m_toolBox);
    auto *targetForm = new QFormLayout(target);
    m_nBeams = intField(target, "nBeamsSpinBox", Ranges::minBeams, Ranges::maxBeams);
    m_nBeams->setValue(1);
    addRow(targetForm, tr("N Beams"), m_nBeams);
    m_order = intField(target, "orderSpinBox", Ranges::minOrder, Ranges::maxOrder);
    m_order->setValue(4);
    addRow(targetForm, tr("Order"), m_order);
    m_volumeWeighting =
        doubleField(target, "volumeWeightingBox", Ranges::minWeighting, Ranges::maxWeighting, 0.1, 2, false);
    m_volumeWeighting->setValue(1.0);
    addRow(targetForm, tr("Loudness Weight"), m_volumeWeighting);
    m_silenceWeighting =
        doubleField(target, "silenceWeightingBox", Ranges::minWeighting, Ranges::maxWeighting, 0.1, 2, false);
    m_silenceWeighting->setValue(0.5);
    addRow(targetForm, tr("Silence Weight"), m_silenceWeighting);
    // The step of 0.0 asks for adaptive stepping here and in the angle field below, so at 0.5 m an
    // arrow click changes the spacing by 0.01 m.
    m_sampleSpacing = doubleField(target, "sampleSpacingBox", Ranges::minSampleSpacing, Ranges::maxSampleSpacing, 0.0,
                                  2, false);
    m_sampleSpacing->setSuffix(QStringLiteral(" m"));
    m_sampleSpacing->setValue(0.5);
    addRow(targetForm, tr("Smp Spacing (dist)"), m_sampleSpacing);
    // With zero decimals the field holds whole milliradians. A fractional parameter is rounded
    // when shown, and parametersFromFields then reads back the rounded number.
    m_sampleSpacingMRad = doubleField(target, "sampleSpacingMRadBox", Ranges::minSampleSpacingMRad,
                                      Ranges::maxSampleSpacingMRad, 0.0, 0, false);
    m_sampleSpacingMRad->setSuffix(QStringLiteral(" mrad"));
    m_sampleSpacingMRad->setValue(10.0);
    addRow(targetForm, tr("Smp Spacing (angle)"), m_sampleSpacingMRad);
    m_allowGauss = checkField(target, "allowGaussBox");
    // This is the one row whose label gets an object name, so that the label can be looked up or
    // styled separately from its field.
    addRow(targetForm, tr("Gau\u00df Amplitude"), m_allowGauss, "smallArrayModeLabel");
    m_relPhase = checkField(target, "relPhaseBox");
    addRow(targetForm, tr("Relative Phase"), m_relPhase);
    m_nFreqNodes = intField(target, "nFreqNodesSpinBox", Ranges::minFreqNodes, Ranges::maxFreqNodes);
    m_nFreqNodes->setValue(50);
    addRow(targetForm, tr("N Freq Nodes"), m_nFreqNodes);
    m_notBelowFreq =
        doubleField(target, "notBelowFreqBox", Ranges::minNotBelowFreq, Ranges::maxNotBelowFreq, 10.0, 0);
    m_notBelowFreq->setSuffix(QStringLiteral(" Hz"));
    m_notBelowFreq->setValue(20.0);
    addRow(targetForm, tr("Not Below"), m_notBelowFreq);
    m_inertiaWeighting = doubleField(target, "inertiaWeightingBox", Ranges::minInertiaWeighting,
                                     Ranges::maxInertiaWeighting, 0.0, 2);
    addRow(targetForm, tr("Inertia Weight"), m_inertiaWeighting);
    m_legacyRef = checkField(target, "legacyRefBox");
    addRow(targetForm, tr("Use Legacy Ref"), m_legacyRef);
    m_toolBox->addItem(target, tr("Target"));

    auto *global = new QWidget(m_toolBox);
    auto *globalForm = new QFormLayout(global);
    // Row 0 and row 1 are the numbers stored in goStrategy, so new strategies belong at the end of
    // the list.
    m_goStrategy = listField(global, "goStrategyBox", {tr("Diff Evolution"), tr("Partikelschwarm")});
    addRow(globalForm, tr("GO Strategy"), m_goStrategy);
    m_deParF = doubleField(global, "dEParFBox", Ranges::minDeParF, Ranges::maxDeParF, 0.1, 2);
    m_deParF->setValue(0.5);
    addRow(globalForm, tr("DE Par F"), m_deParF);
    m_deInitBounds =
        doubleField(global, "dEInitBoundsBox", Ranges::minDeInitBounds, Ranges::maxDeInitBounds, 0.1, 3);
    m_deInitBounds->setValue(0.5);
    addRow(globalForm, tr("GO Init Bounds"), m_deInitBounds);
    // Adaptive stepping suits the wide span of population sizes: from 300 the arrows move by 10,
    // from 1000 on by 100.
    m_population = intField(global, "populationBox", Ranges::minPopulation, Ranges::maxPopulation, true);
    m_population->setValue(300);
    addRow(globalForm, tr("GO Population"), m_population);
    m_goReduced = checkField(global, "goReducedBox");
    m_goReduced->setChecked(true);
    addRow(globalForm, tr("GO Reduced Ansatz"), m_goReduced);
    m_toolBox->addItem(global, tr("Global Optimizer"));

    auto *local = new QWidget(m_toolBox);
    auto *localForm = new QFormLayout(local);
    m_xTol = doubleField(local, "xTolBox", 0.000001, 1.0, 0.0, 6);
    m_xTol->setValue(0.0001);
    addRow(localForm, tr("xTol"), m_xTol);
    m_fTol = doubleField(local, "fTolBox", 0.000001, 1.0, 0.0, 6);
    m_fTol->setValue(0.0001);
    addRow(localForm, tr("fTol"), m_fTol);
    m_useRelSpx = checkField(local, "useRelSpxBox");
    addRow(localForm, tr("Rel Dim Spx0"), m_useRelSpx);
    m_deltaRel = doubleField(local, "deltaRelBox", 0.0001, 1.0, 0.01, 4);
    m_deltaRel->setValue(0.05);
    addRow(localForm, tr("Spx0 Delta rel"), m_deltaRel);
    m_deltaAbs = doubleField(local, "deltaAbsBox", 0.000001, 10.0, 0.01, 6);
    m_deltaAbs->setValue(0.00025);
    addRow(localForm, tr("Spx0 Delta abs"), m_deltaAbs);
    // These fields are for display and their values are not read by parametersFromFields, so they
    // are disabled. The casts give the braced list one element type, without which the loop would
    // not compile.
    for (QWidget *field : {static_cast<QWidget *>(m_xTol), static_cast<QWidget *>(m_fTol),
                           static_cast<QWidget *>(m_useRelSpx), static_cast<QWidget *>(m_deltaRel),
                           static_cast<QWidget *>(m_deltaAbs)})
        field->setEnabled(false);
    m_toolBox->addItem(local, tr("Local Optimizer"));
    m_toolBox->setCurrentIndex(0);

    column->addWidget(new QLabel(tr("<h2>FIRization</h2>"), m_advancedGroup));
    auto *firForm = new QFormLayout;
    // The row is stored as freqInterpolation, so the order of these three names has to match the
    // optimiser's numbering.
    m_freqInterpolation = listField(m_advancedGroup, "freqInterpolationComboBox",
                                    {tr("Monotone Cubic"), tr("Barycentric Rational"), tr("Linear")});
    addRow(firForm, tr("Interpolation"), m_freqInterpolation);
    m_tightenUlf = checkField(m_advancedGroup, "tightenULFBox");
    addRow(firForm, tr("Tighten ULF"), m_tightenUlf);
    column->addLayout(firForm);
    m_recomputeFirButton = new QPushButton(tr("Recompute FIR"), m_advancedGroup);
    m_recomputeFirButton->setObjectName(QStringLiteral("recomputeFirButton"));
    m_recomputeFirButton->setAutoDefault(false);
    column->addWidget(m_recomputeFirButton);
    column->addWidget(new QLabel(tr("<h2>Diagnostics</h2>"), m_advancedGroup));
    m_analyserButton = new QPushButton(settingsIcon(QStringLiteral("bargraph32")), tr("Show Analyzer"), m_advancedGroup);
    m_analyserButton->setObjectName(QStringLiteral("analyserButton"));
    m_analyserButton->setAutoDefault(false);
    column->addWidget(m_analyserButton);
    column->addStretch(1);
    return m_advancedGroup;
}

// Run this once, after both build methods: the loops dereference their widgets, and a second call
// would make each slot run twice per change. From here on, setting a field from code fires the
// same signals as a user's edit, which is why showParameters raises m_updatingFields.
void BeamsteeringDialog::connectPanel()
{
    connect(m_qualityBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &BeamsteeringDialog::onPresetChosen);
    connect(m_contrastSlider, &QSlider::valueChanged, this, &BeamsteeringDialog::onContrastChanged);
    // The level distribution is not part of OptimizerParams, so changing it leaves the preset
    // selected and goes to the sample points instead.
    connect(m_splDistributionBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BeamsteeringDialog::updateSamplePoints);
    for (QDoubleSpinBox *box : {m_volumeWeighting, m_silenceWeighting, m_sampleSpacing, m_sampleSpacingMRad,
                                m_notBelowFreq, m_inertiaWeighting, m_deParF, m_deInitBounds, m_xTol, m_fTol,
                                m_deltaRel, m_deltaAbs})
        connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &BeamsteeringDialog::onParameterEdited);
    for (QSpinBox *box : {m_nBeams, m_order, m_nFreqNodes, m_population})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &BeamsteeringDialog::onParameterEdited);
    for (QCheckBox *box : {m_allowGauss, m_relPhase, m_legacyRef, m_goReduced, m_useRelSpx})
        connect(box, &QCheckBox::toggled, this, &BeamsteeringDialog::onParameterEdited);
    connect(m_goStrategy, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BeamsteeringDialog::onParameterEdited);
    // The two FIR fields have their own slot because their edits do not raise m_parametersChanged,
    // unlike edits of the optimiser fields above.
    connect(m_tightenUlf, &QCheckBox::toggled, this, &BeamsteeringDialog::onFirParameterEdited);
    connect(m_freqInterpolation, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BeamsteeringDialog::onFirParameterEdited);
}

// The index is -1 while the box is empty or after selectPreset was given a preset that has no row.
bool BeamsteeringDialog::hasPreset() const
{
    return m_qualityBox->currentIndex() >= 0;
}

// Needs hasPreset() to be true. Without a current row the data is invalid and toInt() gives 0,
// which would pass for the preset whose enum value is 0.
Pxl::Mom::Preset BeamsteeringDialog::currentPreset() const
{
    return Pxl::Mom::Preset(m_qualityBox->currentData().toInt());
}

// Overwrites the optimiser's parameters with those of the preset at the slider's contrast level.
// Under "Custom..." or with no row selected it does nothing, so hand-edited values survive a call.
void BeamsteeringDialog::applyPreset()
{
    if (!hasPreset() || currentPreset() == Pxl::Mom::Custom)
        return;
    // The parameters go into the optimiser first because showParameters reads them from there.
    m_optimizer->setParams(Pxl::Mom::OptimizerParams::forPreset(currentPreset(), m_contrastSlider->value()));
    showParameters();
}

// Copies the optimiser's parameters into the fields. Each setter that changes a value emits its
// signal at once; without the flag, the first one would make onParameterEdited switch to
// "Custom..." and store a mixture of new and old field values.
void BeamsteeringDialog::showParameters()
{
    m_updatingFields = true;
    // The guard lowers the flag on leaving the scope however that happens; a flag left raised
    // would make both edit slots ignore the user from then on.
    const auto done = qScopeGuard([this] { m_updatingFields = false; });
    const Pxl::Mom::OptimizerParams &p = m_optimizer->params();
    m_nBeams->setValue(p.nBeams);
    m_order->setValue(p.order);
    m_volumeWeighting->setValue(p.volumeWeighting);
    m_silenceWeighting->setValue(p.silenceWeighting);
    m_sampleSpacing->setValue(p.sampleSpacing);
    m_sampleSpacingMRad->setValue(p.sampleSpacingMRad);
    m_allowGauss->setChecked(p.allowGauss);
    m_relPhase->setChecked(p.relPhase);
    m_nFreqNodes->setValue(p.nFreqNodes);
    m_notBelowFreq->setValue(p.notBelowFreq);
    m_inertiaWeighting->setValue(p.inertiaWeighting);
    m_legacyRef->setChecked(p.legacyRef);
    // The bound keeps a number beyond the list from clearing the selection: with two entries, a
    // goStrategy of 5 shows row 1. The optimiser's own value is not changed by this.
    m_goStrategy->setCurrentIndex(qBound(0, p.goStrategy, m_goStrategy->count() - 1));
    m_deParF->setValue(p.deParF);
    m_deInitBounds->setValue(p.deInitBounds);
    m_population->setValue(p.population);
    m_goReduced->setChecked(p.goReduced);
    m_freqInterpolation->setCurrentIndex(qBound(0, p.freqInterpolation, m_freqInterpolation->count() - 1));
    m_tightenUlf->setChecked(p.tightenULF);
    // The simplex search's settings are fixed; the fields only show them.
    m_fTol->setValue(0.001);
    m_xTol->setValue(0.0001);
    m_deltaRel->setValue(0.05);
    m_deltaAbs->setValue(0.01);
    m_useRelSpx->setChecked(false);
}

// Builds a complete parameter set, so editing one field stores the others as well, at the
// precision their fields can show. The contrast slider and the simplex fields do not enter.
// Parameters that have no field get constants here and do not keep the value a preset gave them.
Pxl::Mom::OptimizerParams BeamsteeringDialog::parametersFromFields() const
{
    Pxl::Mom::OptimizerParams p;
    p.nBeams = m_nBeams->value();
    p.order = m_order->value();
    p.volumeWeighting = m_volumeWeighting->value();
    p.silenceWeighting = m_silenceWeighting->value();
    p.sampleSpacing = m_sampleSpacing->value();
    p.sampleSpacingMRad = m_sampleSpacingMRad->value();
    p.inertiaWeighting = m_inertiaWeighting->value();
    p.rolloffUniformity = true;
    p.allowGauss = m_allowGauss->isChecked();
    p.use1kHzAsTarget = true;
    p.localRefine = true;
    p.nFreqNodes = m_nFreqNodes->value();
    p.notBelowFreq = m_notBelowFreq->value();
    p.relPhase = m_relPhase->isChecked();
    p.legacyRef = m_legacyRef->isChecked();
    p.goStrategy = m_goStrategy->currentIndex();
    p.population = m_population->value();
    p.goReduced = m_goReduced->isChecked();
    // An edit of the field is a parameter edit, so its value counts.
    p.deParF = m_deParF->value();
    p.deInitBounds = m_deInitBounds->value();
    p.freqInterpolation = m_freqInterpolation->currentIndex();
    p.tightenULF = m_tightenUlf->isChecked();
    p.fixedGauss = false;
    return p;
}

// If the row changes, onPresetChosen runs before this returns; if the preset is already selected,
// nothing fires. A preset without a row gives -1, which clears the selection and makes hasPreset()
// false.
void BeamsteeringDialog::selectPreset(Pxl::Mom::Preset preset)
{
    const int row = m_qualityBox->findData(int(preset), Qt::UserRole, Qt::MatchExactly);
    m_qualityBox->setCurrentIndex(row);
}

// Sets the slider's state from the preset and from whether anything is to be kept silent. Example
// with Medium: no silence gives 0, disabled; adding a silence area enables it at the maximum; a
// level of 1 picked by the user then stays on later calls, until the silence goes and the choice
// is forgotten. A changed value runs onContrastChanged at once.
void BeamsteeringDialog::updateContrastSlider()
{
    // Muted walls, floor and ceiling count as silence just like an area does, so ticking one is
    // enough to give the contrast priority a purpose.
    const bool silence = !m_areaModel->silenceAreas().isEmpty() || m_muteWall->isChecked() ||
                         m_muteFloor->isChecked() || m_muteCeiling->isChecked();
    const bool custom = !hasPreset() || currentPreset() == Pxl::Mom::Custom;
    if (custom) {
        m_contrastSlider->setEnabled(false);
        // The level stays as it is and counts as chosen, so going from "Custom..." to a preset
        // with an enabled slider does not jump to the maximum.
        m_contrastChosen = true;
        return;
    }
    if (currentPreset() == Pxl::Mom::Quick) {
        // Quick leaves the user no choice: the level is 1 with silence and 0 without. Clearing the
        // flag makes the next preset that enables the slider start at the maximum.
        m_contrastChosen = false;
        m_contrastSlider->setEnabled(false);
        m_contrastSlider->setValue(silence ? 1 : 0);
        return;
    }
    if (!silence) {
        m_contrastChosen = false;
        m_contrastSlider->setEnabled(false);
        m_contrastSlider->setValue(0);
        return;
    }
    m_contrastSlider->setEnabled(true);
    // True on the first call after the slider was held at a fixed level; later calls skip this and
    // so keep the user's level.
    if (!m_contrastChosen) {
        m_contrastChosen = true;
        m_contrastSlider->setValue(Pxl::Mom::maxContrastLevel);
    }
    m_contrastChosen = true;
}

// Turns a user's edit of one field into a custom parameter set.
void BeamsteeringDialog::onParameterEdited()
{
    if (m_updatingFields)
        return;
    // This has to come before the fields are read, and it leaves them alone: onPresetChosen
    // returns early for "Custom..." without applying a preset, so the number just typed is still
    // there for parametersFromFields.
    selectPreset(Pxl::Mom::Custom);
    m_optimizer->setParams(parametersFromFields());
    m_parametersChanged = true;
    // Just a result that matched its parameters becomes outdated; the other states are kept as
    // they are.
    if (m_resultState == InSync)
        setResultState(OutOfSync);
}

// Follows the same steps as onParameterEdited but leaves m_parametersChanged untouched, so that
// flag does not report a change that concerns the FIR step alone.
void BeamsteeringDialog::onFirParameterEdited()
{
    if (m_updatingFields)
        return;
    selectPreset(Pxl::Mom::Custom);
    m_optimizer->setParams(parametersFromFields());
    if (m_resultState == InSync)
        setResultState(OutOfSync);
}

// Reacts to a new row, whether picked by the user or set by selectPreset.
void BeamsteeringDialog::onPresetChosen()
{
    // The slider comes first because applyPreset reads its level. If the level changes here,
    // onContrastChanged has already applied the preset; the call below is still needed for the
    // case in which the slider did not move.
    updateContrastSlider();
    if (!hasPreset())
        return;
    // Custom keeps the parameters of the previous preset as the starting point, so nothing is
    // applied and the result state does not change.
    if (currentPreset() == Pxl::Mom::Custom) {
        m_advancedButton->setChecked(true);
        return;
    }
    applyPreset();
    m_parametersChanged = true;
    if (m_resultState == InSync)
        setResultState(OutOfSync);
}

// Runs for the user's moves and for levels set by updateContrastSlider. A level becomes a full
// parameter set through the preset, so field values are replaced as well.
void BeamsteeringDialog::onContrastChanged()
{
    applyPreset();
    if (m_resultState == InSync)
        setResultState(OutOfSync);
}
