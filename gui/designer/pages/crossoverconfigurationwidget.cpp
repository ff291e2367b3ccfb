/*
 * Builds the designer page for crossovers and keeps it in step with the working preset. The header
 * holds the crossover type, the common target level and latency, and one tab per input with its
 * crossover controls and target plot; each output section holds a FIR editor, the IIR filters and
 * a phase switch. Which of these show is decided by state functions handed to the connector, most
 * of them switching on the crossover type. Preset changes arrive through one slot that sorts them
 * by address tag, and finished or invalidated simulation results set the latency shown in the FIR
 * editors. Output sections have to be built in ascending order from 0, because later lookups use
 * the output index as list position.
 */
#include "designer/pages/crossoverconfigurationwidget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "common/containers/accordeonwidget.h"
#include "common/editors/uipresetconnector.h"
#include "common/inputs/cautiouscombobox.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "common/models/zordeveloperfiltertablemodel.h"
#include "designer/editors/crossovercontrol.h"
#include "designer/editors/crossoverfireditor.h"
#include "designer/editors/eqeditor.h"
#include "designer/frame/configurationfunctions.h"
#include "designer/pages/targetfrplot.h"
#include "designer/pages/xovertypelistmodel.h"
#include "pxa/preset/dpreset.h"
#include "pxa/presetfilters/channelcrossovertarget.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/tables/globaltables.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiba.h"
#include "pxl/core/logcategories.h"
#include "pxl/curves/curvesimulation.h"
#include "pxl/curves/fircurvecalculator.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/rules/amplifierlevels.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetaddresses.h"

namespace {

using XoverPageProxy = UiPresetConnector::PresetProxy;

// A full address from the device root, as the state functions and direct preset reads here use.
// The addresses given to the connector's connect calls leave out "device", since the connector has
// that as its base address.
const Pxa::TIAddr xoverPageTypeAddress{"device", "xover-type"};

// For use inside state functions, which see the preset through the proxy; crossoverType() is the
// counterpart that reads the working preset directly. A value that does not convert to a number
// gives 0, and type 0 hides the type-dependent widgets.
int xoverPageType(const XoverPageProxy &proxy)
{
    return proxy.value(xoverPageTypeAddress).toInt();
}

// A lock toggle: the open lock while unchecked, the closed one while checked;
// checked at first. Its spin box is enabled while the lock is closed.
QToolButton *xoverPageLockButton(const QString &name, QWidget *spinBox, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    QIcon icon;
    icon.addFile(QStringLiteral(":/resources/mono/unlock32.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QStringLiteral(":/resources/mono/lock32.png"), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setFixedWidth(24);
    button->setCheckable(true);
    button->setChecked(true);
    spinBox->setMaximumWidth(100);
    // Connected after the initial setChecked(true), so that first change does not reach the spin
    // box. The box needs no call at this point because a new widget is enabled by default.
    QObject::connect(button, &QToolButton::toggled, spinBox, &QWidget::setEnabled);
    return button;
}

// The stretch at the end takes the spare width, which keeps the lock button directly beside its
// box. The row is created without a parent; the form layout it is added to takes ownership.
QHBoxLayout *xoverPageRow(QWidget *box, QWidget *button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(box);
    row->addWidget(button);
    row->addStretch();
    return row;
}

// The nineteen crossover values that "Copy Crossover to ..." copies.
Pxa::TIBA xoverPageCopiedValues()
{
    // AnyIndex stands in the output position, so one pattern covers the value in every output.
    const auto fir = [](const char *tag) {
        return Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", tag};
    };
    // For values kept as a list below their tag: the second AnyIndex covers the entries of the
    // list, the first one the outputs.
    const auto firList = [](const char *tag) {
        return Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", tag, Pxa::AnyIndex};
    };
    // The index here is that of a crossover control, not of an output; headerWidget() reads the
    // same branch with the control's index.
    const auto lock = [](const char *tag) { return Pxa::TIAddr{"device", "xover-lock", Pxa::AnyIndex, tag}; };
    return Pxa::TIBA{QVector<Pxa::TIAddr>{
        Pxa::TIAddr{"device", "xover-type"},
        fir("active"),
        fir("low-pass-only"),
        firList("characteristic"),
        firList("order"),
        firList("frequency"),
        fir("target-delay"),
        fir("taps"),
        fir("smoothing-oct-fraction"),
        fir("equalize-measurement"),
        fir("target-spl"),
        fir("ir-windowing"),
        fir("use-optimizer"),
        Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "phase-inversion"},
        Pxa::TIAddr{"device", "delay-locked"},
        Pxa::TIAddr{"device", "spl-locked"},
        lock("frequency-locked"),
        lock("order-locked"),
        lock("characteristic-locked"),
    }};
}

} // namespace

// Both casts give null when the manager supplies another kind of object. The simulation is
// therefore tested before its signals are connected and again before a latency is read from it.
// The manager itself is dereferenced at once and must not be null.
CrossoverConfigurationWidget::CrossoverConfigurationWidget(PresetManager *presetManager, QWidget *parent)
    : AbstractConfigurationWidget(presetManager, true, true, parent),
      m_repository(dynamic_cast<const Pxl::DCRUniversal *>(presetManager->repository())),
      m_simulation(qobject_cast<Pxl::CurveSimulation *>(presetManager->signalFlow())),
      m_connector(new UiPresetConnector(workingPreset(), this)),
      m_typeModel(new XoverTypeListModel(this)),
      m_typeBox(new CautiousComboBox(this)),
      m_inputTabs(new QTabWidget(this)),
      m_measurementWarning(new QLabel(this)),
      m_latencyLabel(new QLabel(tr("Target Latency"), this)),
      m_splLabel(new QLabel(this)),
      m_splBox(new CautiousDoubleSpinBox(this)),
      m_latencyBox(new CautiousDoubleSpinBox(this))
{
    setObjectName(QStringLiteral("CrossoverConfigurationWidget"));
    // From here on the connector resolves addresses below the device root, so "spl-locked" means
    // device, spl-locked. This has to come before the first connect call in headerWidget() or
    // buildOutputPage().
    m_connector->setBaseAddress(Pxa::TIAddr::deviceRoot());
    m_typeBox->setObjectName(QStringLiteral("xoverTypeBox"));
    m_typeBox->setModel(m_typeModel);
    m_inputTabs->setObjectName(QStringLiteral("inputTabs"));
    m_latencyLabel->setObjectName(QStringLiteral("targetLatencyLabel"));
    m_splLabel->setObjectName(QStringLiteral("targetSplLabel"));
    m_splBox->setObjectName(QStringLiteral("targetSplBox"));
    m_latencyBox->setObjectName(QStringLiteral("targetLatencyBox"));
    // The lock buttons are made here and not in the initializer list because each one is wired to
    // its spin box, which must exist first.
    m_splLock = xoverPageLockButton(QStringLiteral("splLockButton"), m_splBox, this);
    m_latencyLock = xoverPageLockButton(QStringLiteral("latencyLockButton"), m_latencyBox, this);

    connect(workingPreset(), &Pxa::DPreset::valueChanged, this, &CrossoverConfigurationWidget::onPresetValueChanged);
    // Tab changes made by the user are passed on as they are. updateInputTabs() blocks this signal
    // while it rebuilds the tabs and emits currentInputChanged() itself.
    connect(m_inputTabs, &QTabWidget::currentChanged, this, &CrossoverConfigurationWidget::currentInputChanged);
    if (m_simulation) {
        connect(m_simulation, &Pxl::CurveSimulation::resultInvalidated, this,
                &CrossoverConfigurationWidget::onFirResultInvalidated);
        connect(m_simulation, &Pxl::CurveSimulation::resultCompleted, this,
                &CrossoverConfigurationWidget::onFirResultCompleted);
    }

    m_measurementWarning->setObjectName(QStringLiteral("measurementWarning"));
    m_measurementWarning->setPixmap(QPixmap(QStringLiteral(":/resources/warning_16x14.png")));
    m_measurementWarning->setToolTip(
        tr("For speaker compensation to work,\nplease choose a measurement for each output."));
    m_measurementWarning->hide();

    m_splBox->setSuffix(QStringLiteral(" dB"));
    m_splBox->setDecimals(1);
    // The range is set before the value because a spin box clips a new value to the range in force
    // at that moment.
    m_splBox->setRange(0.0, 200.0);
    m_splBox->setValue(100.0);
    // Without keyboard tracking the value is reported when the entry is finished. Otherwise typing
    // 95 would first report 9, and that half-typed level would go out as an edit.
    m_splBox->setKeyboardTracking(false);
    m_latencyBox->setSuffix(QStringLiteral(" ms"));
    m_latencyBox->setDecimals(1);
    m_latencyBox->setValue(5.0);
    m_latencyBox->setKeyboardTracking(false);
}

CrossoverConfigurationWidget::~CrossoverConfigurationWidget() = default;

QString CrossoverConfigurationWidget::pageTitle() const
{
    return tr("Crossover");
}

QString CrossoverConfigurationWidget::copyButtonText() const
{
    return tr("Copy Crossover to ...");
}

// The tab index equals the input index of the preset, because updateInputTabs() adds the pages in
// input order from 0. With no tabs the result is -1.
int CrossoverConfigurationWidget::currentInput() const
{
    return m_inputTabs->currentIndex();
}

// A preset without the value counts as type 0, so callers need no check of their own.
int CrossoverConfigurationWidget::crossoverType() const
{
    return workingPreset()->exists(xoverPageTypeAddress) ? workingPreset()->value(xoverPageTypeAddress).toInt() : 0;
}

int CrossoverConfigurationWidget::inputCount() const
{
    return workingPreset()->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("input"));
}

int CrossoverConfigurationWidget::outputCount() const
{
    return Pxl::outputCount(*workingPreset());
}

// Gives 0 when the input has no type or does not exist.
int CrossoverConfigurationWidget::inputTypeOf(int input) const
{
    const Pxa::TIAddr address{"device", "input", input, "inputtype"};
    return workingPreset()->exists(address) ? workingPreset()->value(address).toInt() : 0;
}

// Input and output are matched by type, not by index: the output is fed by the input when its own
// input type belongs to the family of the input's type. Several outputs can thus belong to one
// input, and an output can match two inputs of related types.
bool CrossoverConfigurationWidget::isOutputFedByInput(int output, int input) const
{
    const Pxa::TIAddr outputType{"device", "output", output, "inputtype"};
    const int type = workingPreset()->exists(outputType) ? workingPreset()->value(outputType).toInt() : 0;
    return Pxl::userInputIdFamily(inputTypeOf(input)).contains(type);
}

QWidget *CrossoverConfigurationWidget::headerWidget()
{
    // The header is built once. A second call must return the same widget, since building again
    // would connect the widgets twice and append further pages and controls to the lists.
    if (m_header)
        return m_header;
    m_header = new QGroupBox(tr("Crossover Control"));
    m_header->setObjectName(QStringLiteral("crossoverControlGroup"));

    // The lock is offered for type 4 alone. With the other types the button is hidden, but the
    // level box still follows the stored "spl-locked" value.
    m_connector->connectWidgetWithState(m_splLock, Pxa::TIAddr{"spl-locked"}, [](const XoverPageProxy &proxy) {
        return xoverPageType(proxy) == 4 ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    });
    m_connector->connectWidgetWithState(m_latencyLock, Pxa::TIAddr{"delay-locked"}, [](const XoverPageProxy &proxy) {
        return xoverPageType(proxy) == 4 ? UiPresetConnector::Enabled : UiPresetConnector::Hidden;
    });
    m_connector->connectWidgetWithState(
        m_splBox, Pxa::TIAddr{"output", "crossover-fir", "target-spl"}, [](const XoverPageProxy &proxy) {
            // Types 0, 1 and 3 have no target level here. For the others the lock value decides
            // between an editable and a greyed box: type 2 with "spl-locked" false shows the level
            // without letting it be edited.
            const int t = xoverPageType(proxy);
            if (t == 0 || t == 1 || t == 3)
                return UiPresetConnector::Hidden;
            return proxy.value(Pxa::TIAddr{"device", "spl-locked"}).toBool() ? UiPresetConnector::Enabled
                                                                              : UiPresetConnector::Disabled;
        });
    m_connector->connectWidgetWithState(
        m_latencyBox, Pxa::TIAddr{"output", "crossover-fir", "target-delay"}, [](const XoverPageProxy &proxy) {
            // Differs from the level box in type 1, which has a target latency but no target
            // level.
            const int t = xoverPageType(proxy);
            if (t == 0 || t == 3)
                return UiPresetConnector::Hidden;
            return proxy.value(Pxa::TIAddr{"device", "delay-locked"}).toBool() ? UiPresetConnector::Enabled
                                                                                : UiPresetConnector::Disabled;
        });
    m_connector->connectWidget(m_typeBox, Pxa::TIAddr{"xover-type"});

    auto *layout = new QVBoxLayout(m_header);
    auto *typeRow = new QHBoxLayout;
    m_typeBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    typeRow->addWidget(m_typeBox, 1);
    typeRow->addWidget(m_measurementWarning);
    layout->addLayout(typeRow);
    auto *form = new QFormLayout;
    // A label above its field where the two do not fit the page side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(m_splLabel, xoverPageRow(m_splBox, m_splLock));
    form->addRow(m_latencyLabel, xoverPageRow(m_latencyBox, m_latencyLock));
    layout->addLayout(form);
    layout->addWidget(m_inputTabs);

    // Holds the crossover controls that no input has taken. Its children stay invisible as long as
    // it is hidden, whatever their own state says, and as a child of the header it keeps them
    // owned.
    m_controlParking = new QWidget(m_header);
    m_controlParking->setObjectName(QStringLiteral("unplacedCrossoverControls"));
    m_controlParking->hide();
    new QVBoxLayout(m_controlParking);

    // All pages are made up front, whatever the number of inputs in the preset. updateInputTabs()
    // then puts as many of them into tabs as there are inputs, so a new preset needs no new
    // widgets.
    for (int input = 0; input < InputPageCount; ++input) {
        auto *page = new QWidget(m_header);
        page->setObjectName(QStringLiteral("inputPage%1").arg(input));
        // The page is a child of the header but in none of its layouts yet, so it would otherwise
        // appear on top of the header's other contents.
        page->hide();
        auto *pageLayout = new QVBoxLayout(page);
        // The controls get a layout of their own inside the page. updateInputTabs() empties it
        // completely on each rebuild, and the accordion with the plot must not be taken out with
        // them.
        auto *controls = new QVBoxLayout;
        pageLayout->addLayout(controls);
        auto *accordion = new AccordeonWidget(page);
        accordion->setObjectName(QStringLiteral("targetResponses%1").arg(input));
        auto *plot = new TargetFrPlot;
        plot->setObjectName(QStringLiteral("targetPlot%1").arg(input));
        plot->setFixedHeight(220);
        accordion->addItem(plot, tr("Target Responses"));
        pageLayout->addWidget(accordion);
        m_inputPages.append(page);
        m_inputLayouts.append(controls);
        m_targetAccordions.append(accordion);
        m_targetPlots.append(plot);
    }

    for (int index = 0; index < CrossoverControlCount; ++index) {
        auto *control = new CrossoverControl(workingPreset(), index, m_controlParking);
        control->setObjectName(QStringLiteral("crossoverControl%1").arg(index));
        m_controlParking->layout()->addWidget(control);
        // For the types that have controls, the presence of the lock entry for this index decides,
        // not whether it is true or false. A preset with entries 0 and 1 therefore shows two
        // controls and hides the rest.
        m_connector->setStateFunction(control, [index](const XoverPageProxy &proxy) {
            const int t = xoverPageType(proxy);
            if (t == 0 || t == 3)
                return UiPresetConnector::Hidden;
            return proxy.value(Pxa::TIAddr{"device", "xover-lock", index, "frequency-locked"}).isValid()
                       ? UiPresetConnector::Disabled
                       : UiPresetConnector::Hidden;
        });
        m_crossoverControls.append(control);
    }

    m_connector->setStateFunction(m_inputTabs, [](const XoverPageProxy &proxy) {
        const int t = xoverPageType(proxy);
        return t == 0 || t == 3 ? UiPresetConnector::Hidden : UiPresetConnector::Enabled;
    });
    // The labels repeat the conditions of their boxes, since label and box are separate widgets to
    // the connector. A change to one condition has to be made in both, or a label would stand
    // without its field.
    m_connector->setStateFunction(m_latencyLabel, [](const XoverPageProxy &proxy) {
        const int t = xoverPageType(proxy);
        return t == 0 || t == 3 ? UiPresetConnector::Hidden : UiPresetConnector::Enabled;
    });
    m_connector->setStateFunction(m_splLabel, [](const XoverPageProxy &proxy) {
        const int t = xoverPageType(proxy);
        return t == 0 || t == 1 || t == 3 ? UiPresetConnector::Hidden : UiPresetConnector::Enabled;
    });
    return m_header;
}

// Appends one entry to each per-output list, so the sections must be built once each and in order:
// the editor for output 2 is later looked up at position 2 of m_firEditors.
void CrossoverConfigurationWidget::buildOutputPage(QWidget *section, int outputIndex)
{
    auto *layout = new QVBoxLayout(section);
    const Pxa::TIAddr output{"output", outputIndex};

    auto *firEditor = new CrossoverFirEditor(m_repository, presetManager(), workingPreset(), outputIndex, section);
    firEditor->setObjectName(QStringLiteral("firEditor%1").arg(outputIndex));
    layout->addWidget(firEditor);
    m_firEditors.append(firEditor);

    auto *userControllable = new QGroupBox(tr("User Controllable Crossover"), section);
    userControllable->setObjectName(QStringLiteral("userControllableGroup%1").arg(outputIndex));
    userControllable->setToolTip(tr("If checked, IIR filters for this output\nmay later be modified by the user"));
    layout->addWidget(userControllable);
    // Three things must hold together: the output is marked special, the type is 3 or 4, and the
    // preset has an "iirs-configurable" entry. The entry is tested for presence here; its true or
    // false value is what the check mark shows.
    m_connector->connectWidgetWithState(
        userControllable, output.child(QStringLiteral("iirs-configurable")), [outputIndex](const XoverPageProxy &proxy) {
            const Pxa::TIAddr outputAddress{"device", "output", outputIndex};
            const int t = xoverPageType(proxy);
            const bool special = proxy.value(outputAddress.child(QStringLiteral("is-special"))).toBool();
            const bool configurable = proxy.value(outputAddress.child(QStringLiteral("iirs-configurable"))).isValid();
            return special && (t == 3 || t == 4) && configurable ? UiPresetConnector::Enabled
                                                                  : UiPresetConnector::Hidden;
        });

    auto *iirBox = new QGroupBox(tr("IIR Filter"), section);
    iirBox->setObjectName(QStringLiteral("iirGroup%1").arg(outputIndex));
    auto *iirLayout = new QVBoxLayout(iirBox);
    auto *model = new ZorDeveloperFilterTableModel(this);
    auto *iirEditor = new EqEditor(iirBox);
    iirEditor->setObjectName(QStringLiteral("iirEditor%1").arg(outputIndex));
    iirEditor->setUp(workingPreset(), model, tr("IIR Filter"), Pxa::TIAddr{"device", "output", outputIndex}, false);
    iirLayout->addWidget(iirEditor);
    layout->addWidget(iirBox);
    // The box depends on the crossover type alone and so is the same for all outputs: present for
    // types 3 and 4, hidden for the others.
    m_connector->setStateFunction(iirBox, [](const XoverPageProxy &proxy) {
        const int t = xoverPageType(proxy);
        return t == 3 || t == 4 ? UiPresetConnector::Disabled : UiPresetConnector::Hidden;
    });
    m_iirModels.append(model);
    m_iirBoxes.append(iirBox);
    m_iirEditors.append(iirEditor);

    auto *invert = new QPushButton(tr("Invert Phase"), section);
    invert->setObjectName(QStringLiteral("invertPhaseButton%1").arg(outputIndex));
    invert->setCheckable(true);
    // Independent of the crossover type: the button shows wherever the output has a
    // "phase-inversion" entry, whatever its value.
    m_connector->connectWidgetWithState(invert, output.child(QStringLiteral("phase-inversion")),
                                        [outputIndex](const XoverPageProxy &proxy) {
                                            return proxy.value(Pxa::TIAddr{"device", "output", outputIndex,
                                                                           "phase-inversion"})
                                                           .isValid()
                                                       ? UiPresetConnector::Enabled
                                                       : UiPresetConnector::Hidden;
                                        });
    layout->addWidget(invert);
    layout->addStretch();
}

void CrossoverConfigurationWidget::updateOutputPage(int outputIndex)
{
    // value() gives null for a position outside the list, so an output without an editor is passed
    // over.
    if (CrossoverFirEditor *editor = m_firEditors.value(outputIndex))
        editor->refresh();
}

// The IIR boxes exist from this point on, so their titles can now be set to suit the preset.
void CrossoverConfigurationWidget::afterOutputWidgetsInitialized()
{
    updateIirTitlesAndTypes();
}

// The order matters in the middle: the controls are refreshed before updateInputTabs(), which
// assigns each of them to a tab by its inputType(). The closing updateAll() also covers the case
// where there is no header yet and updateInputTabs() returns early.
void CrossoverConfigurationWidget::afterRefresh()
{
    updateIirTitlesAndTypes();
    updateMeasurementWarning();
    updateInputTabSizes();
    updateTargetScope();
    for (CrossoverControl *control : qAsConst(m_crossoverControls))
        control->refresh();
    updateInputTabs();
    updateTargetCurves();
    updateTargetLabels();
    m_connector->updateAll();
}

void CrossoverConfigurationWidget::afterOutputStates()
{
    for (CrossoverControl *control : qAsConst(m_crossoverControls))
        control->updateTitle();
}

int CrossoverConfigurationWidget::blockReason()
{
    return firAlgorithmState(*workingPreset());
}

void CrossoverConfigurationWidget::onUnblockedByUser()
{
    invalidateGeneratedFirs(*workingPreset());
}

// Works in two steps: the single values go by the pattern list above, while the IIR filters are
// copied as whole items, for each filter index of each output.
void CrossoverConfigurationWidget::copySettingsTo(Pxa::DPreset &target)
{
    Pxa::copyValuesByPatterns(workingPreset(), &target, xoverPageCopiedValues());
    Pxa::copyItemsByPatterns(workingPreset(), &target,
                             Pxa::TIBA{Pxa::TIAddr{"device", "output", Pxa::AnyIndex, "filter", Pxa::AnyIndex}});
}

void CrossoverConfigurationWidget::updateIirTitlesAndTypes()
{
    // A preset without a description is treated like any other preset that is not "mv7".
    const bool mv7 = workingPreset()->description()
                     && workingPreset()->description()->name() == QLatin1String("mv7");
    m_typeModel->setAllTypesSelectable(!mv7);
    const QString title = mv7 ? tr("IIR Filter (NOT EXPORTED)") : tr("IIR Filter");
    for (QGroupBox *box : qAsConst(m_iirBoxes))
        box->setTitle(title);
}

// Applies to type 2 only. One output whose measurement id is 0 is enough, and the loop ends there:
// with ids 3, 0 and 5 the third output is not read. Outputs without a "measurement-id" entry do
// not count as missing.
void CrossoverConfigurationWidget::updateMeasurementWarning()
{
    bool missing = false;
    if (crossoverType() == 2) {
        for (int output = 0; output < outputCount() && !missing; ++output) {
            const Pxa::TIAddr address{"device", "output", output, "measurement-id"};
            missing = workingPreset()->exists(address) && workingPreset()->value(address).toInt() == 0;
        }
    }
    m_measurementWarning->setVisible(missing);
}

// A tab widget normally asks for the room of its largest page. Setting the vertical policy of
// every page to Ignored takes them out of that calculation, and only the current page gets a
// height that counts. There is no current page when there are no tabs.
void CrossoverConfigurationWidget::updateInputTabSizes()
{
    for (QWidget *page : qAsConst(m_inputPages))
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    if (QWidget *current = m_inputTabs->currentWidget()) {
        current->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        current->resize(current->minimumSizeHint());
    }
}

void CrossoverConfigurationWidget::updateTargetScope()
{
    const int inputs = std::min(inputCount(), int(m_targetPlots.size()));
    const int outputs = outputCount();
    for (int input = 0; input < inputs; ++input) {
        // Runs over all channels of the plot and not just the outputs of the preset, so that
        // curves left from a preset with more outputs are switched off. With 4 outputs, channel 4
        // and above get false.
        for (int output = 0; output < TargetFrPlot::ChannelCount; ++output) {
            const Pxa::TIAddr active{"device", "output", output, "crossover-fir", "active"};
            // The count is checked first, which keeps the following lookups from being made for
            // outputs the preset does not have.
            const bool shown = output < outputs && isOutputFedByInput(output, input)
                               && workingPreset()->exists(active) && workingPreset()->value(active).toBool();
            m_targetPlots.at(input)->setChannelVisible(shown, output);
        }
    }
}

void CrossoverConfigurationWidget::updateInputTabs()
{
    // Pages, layouts and the parking place are created together with the header, so there is
    // nothing to fill before that.
    if (!m_header)
        return;
    // Has to be read before clear(), which resets the index to -1.
    const int previous = m_inputTabs->currentIndex();
    {
        // Clearing and refilling move the current index several times. Listeners must not see
        // these steps, as the tabs are incomplete in between. The pages themselves survive
        // clear(), which removes them without deleting them.
        const QSignalBlocker blocker(m_inputTabs);
        m_inputTabs->clear();
    }
    // Every input page is emptied and every control waits in the parking
    // place until an input takes it; a control whose outputs two inputs share
    // stays with the first.
    for (QVBoxLayout *layout : qAsConst(m_inputLayouts))
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    // Deleting a layout item does not delete its widget. Adding the control to this layout also
    // makes the hidden parking widget its parent, so a control that no input takes does not linger
    // on its former page.
    for (CrossoverControl *control : qAsConst(m_crossoverControls))
        m_controlParking->layout()->addWidget(control);
    // A working copy: entries are erased from it as controls are placed, while m_crossoverControls
    // keeps the full list in its original order.
    QList<CrossoverControl *> unplaced = m_crossoverControls;
    const int inputs = std::min(inputCount(), int(m_inputPages.size()));
    for (int input = 0; input < inputs; ++input) {
        QVBoxLayout *layout = m_inputLayouts.at(input);
        const int type = inputTypeOf(input);
        const QSet<int> family = Pxl::userInputIdFamily(type);
        // The iterator moves on only when nothing was erased, as erase() already returns the next
        // position. Since a placed control leaves the list, later inputs cannot take it again.
        for (auto it = unplaced.begin(); it != unplaced.end();) {
            if (family.contains((*it)->inputType())) {
                layout->addWidget(*it);
                it = unplaced.erase(it);
            } else {
                ++it;
            }
        }
        QWidget *page = m_inputPages.at(input);
        {
            const QSignalBlocker blocker(m_inputTabs);
            m_inputTabs->addTab(page, Pxa::userInputNames().value(type));
        }
        page->show();
    }
    for (int input = inputs; input < m_inputPages.size(); ++input)
        m_inputPages.at(input)->hide();
    // The state functions decide which of the placed controls show.
    m_connector->updateAll();
    // The check for tabs is needed by the clamp too, whose upper bound would be -1 and below the
    // lower bound. A previous index of 3 with two tabs becomes 1, and -1 from the first filling
    // becomes 0.
    if (m_inputTabs->count() > 0) {
        const QSignalBlocker blocker(m_inputTabs);
        m_inputTabs->setCurrentIndex(std::clamp(previous, 0, m_inputTabs->count() - 1));
    }
    // Makes up for the blocked signals with a single notice, and only if the index ended up
    // different. The first filling, from -1 to 0, counts as a change.
    if (m_inputTabs->currentIndex() != previous)
        emit currentInputChanged();
    updateInputTabSizes();
}

// Every plot receives the curves of all outputs; which of them a plot shows is decided separately
// in updateTargetScope(). Switching an output on or off therefore needs no new curve calculation.
void CrossoverConfigurationWidget::updateTargetCurves()
{
    const int outputs = std::min(outputCount(), int(TargetFrPlot::ChannelCount));
    for (int output = 0; output < outputs; ++output) {
        if (!workingPreset()->exists(Pxa::TIAddr{"device", "output", output, "crossover-fir"}))
            continue;
        // The try block sits inside the loop, so an output whose target cannot be computed is
        // logged and the remaining ones are still drawn.
        try {
            const std::shared_ptr<Pxa::ChannelCrossoverTarget> target =
                Pxl::FirCurveCalculator::crossoverTargetFor(workingPreset(), output);
            for (TargetFrPlot *plot : qAsConst(m_targetPlots))
                plot->setTarget(output, *target);
        } catch (const std::exception &error) {
            qCWarning(Pxl::lcDesigner).noquote()
                << "The crossover target of output" << output << "cannot be drawn:" << error.what();
        }
    }
}

void CrossoverConfigurationWidget::updateTargetLabels()
{
    // Only the wording depends on the preset type; the stored latency stays without the system
    // part. For type 6500 an entry of 5.0 ms thus means 7.54 ms in total.
    if (workingPreset()->presetTypeId() == 6500) {
        m_latencyLabel->setText(tr("Target Latency (w/o 2.54 ms system)"));
        m_latencyLabel->setToolTip(tr("Target Latency excluding 2.54 ms system latency from Analog In"));
        m_latencyBox->setToolTip(tr("+ 2.54 ms system latency from Analog In"));
    } else {
        m_latencyLabel->setText(tr("Target Latency"));
        m_latencyLabel->setToolTip(tr("Target Latency (not including system latency)"));
        m_latencyBox->setToolTip(tr("+ system latency"));
    }
    // The amplifier may be null, in which case a default-constructed characteristic supplies the
    // full-scale level for the label.
    const Pxa::AmplifierCharacteristic *amplifier = Pxl::amplifierCharacteristic(*workingPreset());
    const Pxa::AmplifierCharacteristic fallback;
    const double fullScale = (amplifier ? amplifier : &fallback)->adcFullScaleDbu();
    // The sign is turned because 0 dBu lies below full scale by the full-scale level: with 14 dBu
    // at full scale the label reads "-14.0 dBFS".
    m_splLabel->setText(tr("Target SPL @ 0 dBu analog/%1 dBFS digital").arg(QString::number(-fullScale, 'f', 1)));
}

void CrossoverConfigurationWidget::refreshFirStates()
{
    for (CrossoverFirEditor *editor : qAsConst(m_firEditors))
        editor->updateModeSelector();
}

// The checks are independent and not an else chain, as one change can concern several parts of the
// page. Before the first output section exists the slot does nothing, and afterRefresh() brings
// the page up to date as a whole.
void CrossoverConfigurationWidget::onPresetValueChanged(const Pxa::TIAddr &address)
{
    if (m_firEditors.isEmpty())
        return; // not set up yet
    const QString last = address.lastTag();
    const bool firAddress = address.containsTag(QStringLiteral("crossover-fir"));
    // These are the changes that redraw the target curves. Anything below an "eq" tag counts
    // whatever its last tag is, and the two overlap values count without being below
    // "crossover-fir".
    if ((firAddress
         && (last == QLatin1String("low-pass-only") || last == QLatin1String("characteristic")
             || last == QLatin1String("order") || last == QLatin1String("frequency")
             || address.containsTag(QStringLiteral("eq"))))
        || last == QLatin1String("overlap-active") || last == QLatin1String("overlap-ratio"))
        updateTargetCurves();
    // The tag "active" alone is not specific enough, so the address must also lie below
    // "crossover-fir".
    if (last == QLatin1String("active") && firAddress) {
        updateTargetScope();
        refreshFirStates();
    }
    // The reason for blocking the page is taken from the FIR algorithm state, so a new algorithm
    // id calls for another look at it as well as at the editors' mode selectors.
    if (last == QLatin1String("algorithm-id")) {
        refreshIfUnblocked();
        refreshFirStates();
    }
    if (last == QLatin1String("measurement-id"))
        updateMeasurementWarning();
    // Matches the type of an input as well as that of an output. Both decide which controls belong
    // on a tab and which curves its plot shows, so the tabs and the plot scope are redone
    // together.
    if (last == QLatin1String("inputtype")) {
        updateInputTabs();
        updateTargetScope();
    }
    if (last == QLatin1String("xover-type")) {
        updateMeasurementWarning();
        updateInputTabSizes();
    }
    if (last == QLatin1String("required-hw-features")) {
        for (CrossoverFirEditor *editor : qAsConst(m_firEditors))
            editor->updateTapsRange();
    }
}

// Results of other kinds and of the input side share this signal and are dropped. A negative
// latency from the simulation is passed on marked as not valid, the same state that an invalidated
// result leaves.
void CrossoverConfigurationWidget::onFirResultCompleted(const Pxl::FullCurveId &id)
{
    if (id.type() != Pxl::FullCurveId::Fir || id.side() != Pxl::FullCurveId::OutputSide || !m_simulation)
        return;
    if (CrossoverFirEditor *editor = m_firEditors.value(id.index())) {
        const int latency = m_simulation->firLatency(id);
        editor->setNominalLatency(latency, latency >= 0);
    }
}

// Withdraws the shown latency at once, so that an outdated figure does not stand until the next
// result completes. Nothing is read from the simulation, hence no test for it here.
void CrossoverConfigurationWidget::onFirResultInvalidated(const Pxl::FullCurveId &id)
{
    if (id.type() != Pxl::FullCurveId::Fir || id.side() != Pxl::FullCurveId::OutputSide)
        return;
    if (CrossoverFirEditor *editor = m_firEditors.value(id.index()))
        editor->setNominalLatency(-1, false);
}
