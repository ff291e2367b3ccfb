/*
 * Drives the design of beam filters for one bound loudspeaker system, from settings through a
 * computation to the system's DSP preset. Binding a system restores its stored settings and starts
 * a delayed, asynchronous build of its array. The views show that array, while the optimiser works
 * on a clone switched to unsteered stacks. Area and mute changes are fed to the optimiser at once,
 * and its finished filters are put into the shown array. One result state and the array-ready flag
 * decide whether the filters may be written. Unbinding on close makes the next binding read the
 * preset again.
 */
#include "scenario/beamsteering/beamsteeringdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSizePolicy>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "common/containers/contentscrollarea.h"
#include "common/containers/extendedbusyanimation.h"
#include "common/containers/progressanimation.h"
#include "common/utils/screenfit.h"
#include "common/indicators/ledindicator.h"
#include "common/prompt/prompter.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "common/views/fancytabledelegate.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/beam/beamblob.h"
#include "pxl/scenario/beamloudspeakersystemobject.h"
#include "pxl/scenario/beamoptimizerareas.h"
#include "pxl/scenario/beamsteeringalgomom.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "pxl/soundfield/audiosystembuild.h"
#include "scenario/beamsteering/audienceinsightofspeakermodel.h"
#include "scenario/beamsteering/beamsteeringareamodel.h"
#include "scenario/beamsteering/mom2analyser.h"
#include "scenario/beamsteering/beamsteeringsideview.h"
#include "scenario/beamsteering/bsdareadistributionplot.h"
#include "scenario/beamsteering/directivityplot.h"

namespace {

Q_LOGGING_CATEGORY(lcBeamDialog, "halcyra.scenario.beamsteering")

// Written with the settings: the design's algorithm, the beam filters of
// an optimisation or the unsteered ones.
constexpr int beamAlgorithmVersion = 5;
constexpr int beamAlgorithmOptimised = 2;
constexpr int beamAlgorithmUnsteered = 3;

// May be null; the callers here test for it, so the dialog can also be built without global style
// parameters.
GlobalStyleParams *styleParams()
{
    return GlobalStyleParams::instance();
}

// Takes the getter as a member pointer, so that the null test on the style instance stands in one
// place. Without an instance the caller's fallback colour is used.
QColor styleColour(QColor (GlobalStyleParams::*get)() const, const QColor &fallback)
{
    GlobalStyleParams *params = styleParams();
    return params ? (params->*get)() : fallback;
}

} // namespace

// Members are initialised in the order the header declares them: the sight model needs
// m_listeners, the area model needs the sight model and the analyser needs the optimiser. Moving a
// declaration there would hand an uninitialised pointer on. A null manager leaves scenario and
// listeners null.
BeamsteeringDialog::BeamsteeringDialog(Pxl::ScenarioDbManager *manager, QWidget *parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_scenario(manager ? manager->scenario() : nullptr)
    , m_listeners(manager ? qobject_cast<Pxl::ListenerObjectsModel *>(manager->listenerObjectsModel()) : nullptr)
    , m_inSightModel(new AudienceInSightOfSpeakerModel(m_listeners, this))
    , m_areaModel(new BeamsteeringAreaModel(m_inSightModel, m_listeners, this))
    , m_optimizer(new Pxl::BeamsteeringAlgoMom(this))
    , m_analyser(new Mom2Analyser(m_optimizer, parent))
    , m_arrayWatcher(new QFutureWatcher<Pxl::BeamsteeringArrayPtr>(this))
    , m_arrayBuildTimer(new QTimer(this))
    , m_progressTimer(new QTimer(this))
{
    // The lambda captures this, not the scenario, so m_scenario is read when a build starts.
    // setArrayBuilder can replace it at any time; the next build then uses the new one.
    m_arrayBuilder = [this](Pxl::BeamLoudspeakerSystemObject *system) {
        return Pxl::beamArrayFuture(this, system, m_scenario, false);
    };
    // rebuildArray restarts this timer on each call, so a burst of changes ends in one build:
    // calls at 0, 30 and 60 ms start a single build at about 110 ms.
    m_arrayBuildTimer->setSingleShot(true);
    m_arrayBuildTimer->setInterval(50);
    m_progressTimer->setInterval(100);

    // Creates the widgets that the connections below dereference, so it has to come before them.
    buildForm();

    connect(m_progressTimer, &QTimer::timeout, this, &BeamsteeringDialog::updateProgressText);
    connect(m_progress, &ProgressAnimation::cancelRequested, this, &BeamsteeringDialog::onProgressCancel);
    connect(m_arrayBuildTimer, &QTimer::timeout, this, &BeamsteeringDialog::startArrayBuild);
    // Connected before startArrayBuild sets a future, so even a build that is already done by then
    // is reported.
    connect(m_arrayWatcher, &QFutureWatcherBase::finished, this, &BeamsteeringDialog::onArrayReady);
    connect(m_applyButton, &QPushButton::clicked, this, &BeamsteeringDialog::applyToScenario);
    connect(m_runOptimizerButton, &QPushButton::clicked, this, &BeamsteeringDialog::onRunMom);
    connect(m_resetBeamButton, &QPushButton::clicked, this, &BeamsteeringDialog::onResetBeam);
    connect(m_recomputeFirButton, &QPushButton::clicked, this, &BeamsteeringDialog::onRecomputeFir);
    // The analyser belongs to the dialog's parent and can be gone before the dialog; the QPointer
    // is then null and the click does nothing.
    connect(m_analyserButton, &QPushButton::clicked, this, [this] {
        if (m_analyser)
            m_analyser->show();
    });
    connect(m_okButton, &QPushButton::clicked, this, &BeamsteeringDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &BeamsteeringDialog::reject);
    connectPanel();
    // Connected after installViews has added the tabs and chosen the first, so those index changes
    // do not reach onTabChanged.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &BeamsteeringDialog::onTabChanged);
    connect(m_optimizer, &Pxl::BeamsteeringAlgoMom::stateChanged, this, &BeamsteeringDialog::onOptimizerStateChanged);
    connect(m_optimizer, &Pxl::BeamsteeringAlgoMom::computationFinished, this,
            &BeamsteeringDialog::onComputationFinished);
    connect(m_optimizer, &Pxl::BeamsteeringAlgoMom::computationCancelled, this,
            &BeamsteeringDialog::onComputationCancelled);
    connect(m_optimizer, &Pxl::BeamsteeringAlgoMom::computationFailed, this,
            &BeamsteeringDialog::onComputationFailed);
    connect(m_inSightModel, &AudienceInSightOfSpeakerModel::nAreasOutOfSightChanged, this,
            &BeamsteeringDialog::updateOutOfPlaneMessage);
    // A changed role and added, removed or reset rows all alter the areas the optimiser works on,
    // so each of them feeds it anew.
    connect(m_areaModel, &QAbstractItemModel::dataChanged, this, &BeamsteeringDialog::updateSamplePoints);
    connect(m_areaModel, &QAbstractItemModel::rowsRemoved, this, &BeamsteeringDialog::updateSamplePoints);
    connect(m_areaModel, &QAbstractItemModel::rowsInserted, this, &BeamsteeringDialog::updateSamplePoints);
    connect(m_areaModel, &QAbstractItemModel::modelReset, this, &BeamsteeringDialog::updateSamplePoints);
    // clicked, unlike toggled, is not emitted by setChecked. Restoring the mutes from a blob
    // therefore does not feed the optimiser three times over; rebuildArray does it once
    // afterwards.
    for (QCheckBox *mute : {m_muteCeiling, m_muteWall, m_muteFloor})
        connect(mute, &QCheckBox::clicked, this, &BeamsteeringDialog::updateSamplePoints);

    // No signal has come yet, so the buttons, the hint and the area message are brought in line
    // with the starting state by hand.
    onOptimizerStateChanged();
    updateOutOfPlaneMessage();
}

BeamsteeringDialog::~BeamsteeringDialog()
{
    // The system is not owned here and may live on after the dialog, so its connections are cut
    // first.
    dropSystemConnections();
    // Without a parent of its own the analyser would be left behind.
    if (m_analyser && !m_analyser->parent())
        delete m_analyser.data();
}

// Builds the form from the top down: tabs with the views, settings row, buttons, then the advanced
// group at the side. The busy displays come last because they are placed over the finished tab
// widget.
void BeamsteeringDialog::buildForm()
{
    setWindowTitle(tr("Dialog"));
    PxaGui::resizeWithinScreen(this, QSize(1067, 908));
    auto *outer = new QHBoxLayout(this);
    auto *main = new QVBoxLayout;
    outer->addLayout(main, 1);

    // The views and settings scroll where the screen has less room than
    // they ask for (a laptop at 125 %); the buttons below stay in view.
    auto *upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("viewsAndSettings"));
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    m_tabWidget = new QTabWidget(upper);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    upperLayout->addWidget(m_tabWidget, 1);
    installViews();

    auto *settingsRow = new QHBoxLayout;
    settingsRow->addWidget(buildAreaSettings(), 1);
    settingsRow->addWidget(buildMomSettings());
    upperLayout->addLayout(settingsRow);
    main->addWidget(new PxaGui::ContentScrollArea(upper, this), 1);

    auto *buttons = new QHBoxLayout;
    m_applyButton = new QPushButton(tr("Apply to Scenario"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_applyButton->setToolTip(tr("Apply and keep dialogue open"));
    // Push buttons in a QDialog are auto-default and would take the Enter key while they have the
    // focus. Turning this off here and for Cancel leaves Enter to the default button.
    m_applyButton->setAutoDefault(false);
    PxaGui::setBoolStyleProperty(m_applyButton, "important", true);
    m_okButton = new QPushButton(styleParams() ? styleParams()->icon(QStringLiteral("check32")) : QIcon(),
                                 tr("Use in Scenario and Finish"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setToolTip(tr("Use and close dialogue"));
    m_okButton->setDefault(true);
    PxaGui::setBoolStyleProperty(m_okButton, "important", true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_applyButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    main->addLayout(buttons);

    outer->addWidget(buildAdvancedGroup());
    // Hidden at first; from then on the toggled signal of the advanced button alone decides here
    // whether the group shows, so button and group start out matching only while the button is
    // unchecked.
    m_advancedGroup->setVisible(false);
    connect(m_advancedButton, &QPushButton::toggled, m_advancedGroup, &QWidget::setVisible);

    // The boxes and the indicator are dereferenced here, so these calls must follow the building
    // of the settings panels.
    fillSplDistributionBox(m_splDistributionBox);
    fillPresetBox(m_qualityBox);
    updateStateIndicator();

    // Two displays for two phases: this one shows while the optimiser is in Firizing, where no
    // progress is polled, and m_progress while it is in Optimizing. onOptimizerStateChanged
    // switches both.
    m_busy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), m_tabWidget);
    m_busy->setExplanation(tr("Building it..."));
    m_progress = new ProgressAnimation(m_tabWidget);
    m_progress->setObjectName(QStringLiteral("progressAnimation"));
    m_progress->setFixedSize(PxaGui::px(200), PxaGui::px(130));
}

QWidget *BeamsteeringDialog::buildAreaSettings()
{
    auto *group = new QGroupBox(tr("Area Settings"), this);
    group->setObjectName(QStringLiteral("areaSettings"));
    auto *column = new QVBoxLayout(group);
    m_areasTable = new QTableView(group);
    m_areasTable->setObjectName(QStringLiteral("areasTable"));
    m_areasTable->setModel(m_areaModel);
    m_areasTable->setItemDelegate(new PxaGui::FancyTableDelegate(m_areasTable));
    m_areasTable->setMinimumHeight(100);
    m_areasTable->setMaximumHeight(150);
    m_areasTable->setFocusPolicy(Qt::NoFocus);
    // With all triggers on, editing starts as soon as a cell becomes current, so one click reaches
    // the editor. Selection and focus are off because the table serves only for setting values.
    m_areasTable->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_areasTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_areasTable->setShowGrid(false);
    m_areasTable->horizontalHeader()->hide();
    m_areasTable->verticalHeader()->hide();
    m_areasTable->horizontalHeader()->setStretchLastSection(true);
    m_areasTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    column->addWidget(m_areasTable);

    // Left empty here; updateOutOfPlaneMessage sets the text and hides the label while the count
    // is zero.
    m_extraAreasMsg = new QLabel(group);
    m_extraAreasMsg->setObjectName(QStringLiteral("extraAreasMsg"));
    m_extraAreasMsg->setWordWrap(true);
    column->addWidget(m_extraAreasMsg);

    auto *mutes = new QHBoxLayout;
    m_muteCeiling = new QCheckBox(tr("Mute Ceiling"), group);
    m_muteCeiling->setObjectName(QStringLiteral("muteCeiling"));
    m_muteCeiling->setToolTip(tr("Suppress upwards radiation"));
    m_muteFloor = new QCheckBox(tr("Mute Floor"), group);
    m_muteFloor->setObjectName(QStringLiteral("muteFloor"));
    m_muteFloor->setToolTip(tr("Suppress sound <i>in front of</i> audience"));
    m_muteWall = new QCheckBox(tr("Mute Wall"), group);
    m_muteWall->setObjectName(QStringLiteral("muteWall"));
    m_muteWall->setToolTip(tr("Suppress sound <i>behind</i> audience"));
    // The three share the row, each with room beyond its text.
    for (QCheckBox *mute : {m_muteCeiling, m_muteFloor, m_muteWall}) {
        mute->setSizePolicy(QSizePolicy::Expanding, mute->sizePolicy().verticalPolicy());
        mutes->addWidget(mute);
    }
    column->addLayout(mutes);
    return group;
}

// The tabs' views: the side view with its SPL map, the SPL distribution over
// the audience areas in sight and the directivity plot; the dialog's notices
// (a new array, virtual areas, new filters, the distribution tab shown) reach
// them through m_views.
void BeamsteeringDialog::installViews()
{
    // The side view takes the area model, which holds the roles chosen in the table, whereas the
    // distribution plot takes the model of the areas in sight.
    auto *side = new BeamsteeringSideView(m_tabWidget);
    side->setObjectName(QStringLiteral("mapping"));
    side->setAreaModel(m_areaModel);
    auto *distribution = new BsdAreaDistributionPlot(m_tabWidget);
    distribution->setObjectName(QStringLiteral("areaDistributionPlot"));
    distribution->setAreaModel(m_inSightModel);
    auto *directivity = new DirectivityPlot(m_tabWidget);
    directivity->setObjectName(QStringLiteral("directivityPlot"));
    m_views.mapping = side;
    m_views.areaDistribution = distribution;
    m_views.directivity = directivity;
    // The lambdas hold plain pointers to the views. That works because the views belong to the tab
    // widget and so last as long as the form; a view replaced later would need new lambdas.
    m_views.setArray = [side, distribution, directivity](Pxl::BeamLoudspeakerSystemObject *system,
                                                         const Pxl::BeamsteeringArrayPtr &array) {
        side->setSystem(system, array);
        distribution->setArray(array);
        directivity->setArray(array);
    };
    m_views.setVirtualAreas = [side](const QVector<Pxl::BeamEvaluationSegment> &lines) {
        side->setVirtualAreas(lines);
    };
    m_views.filtersChanged = [side, distribution, directivity] {
        side->recomputeMap();
        distribution->recompute();
        directivity->refreshWhenVisible();
    };
    m_views.setDistributionActive = [distribution](bool active) { distribution->setActive(active); };
    m_tabWidget->addTab(m_views.mapping, tr("Mapping"));
    m_tabWidget->addTab(m_views.areaDistribution, tr("SPL Distribution"));
    m_tabWidget->addTab(m_views.directivity, tr("Directivity"));
    m_tabWidget->setCurrentIndex(0);
}

void BeamsteeringDialog::setArrayBuilder(ArrayBuilder builder)
{
    m_arrayBuilder = std::move(builder);
}

// Binds before showing, so the window appears with the settings of its system. A window that is
// already visible keeps its size or maximised state, since showNormal is called only for a hidden
// or minimised one.
void BeamsteeringDialog::showFor(Pxl::BeamLoudspeakerSystemObject *system)
{
    setBeamSystem(system);
    if (isHidden() || isMinimized())
        showNormal();
    raise();
    // The keyboard's too: Escape closes the dialog at once.
    activateWindow();
}

// Keeps the changes of a formerly bound system from starting array builds for the current one.
void BeamsteeringDialog::dropSystemConnections()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_systemConnections))
        disconnect(connection);
    m_systemConnections.clear();
}

// Binding the system already bound does nothing, so unapplied settings survive a second showFor.
// Null only unbinds: the fields, the array and the result state stay until the next system
// replaces them.
void BeamsteeringDialog::setBeamSystem(Pxl::BeamLoudspeakerSystemObject *system)
{
    if (system == m_system.data())
        return;
    dropSystemConnections();
    m_system = system;
    m_inSightModel->setSpeaker(system);
    if (!system)
        return;

    // Must come before rebuildArray, which feeds the areas, mutes and level now in the form to the
    // optimiser. In reverse order the optimiser would get the settings of the system bound before.
    restoreFromBlob();
    applyPreset();
    updateTitle();
    rebuildArray();

    // Derived after rebuildArray on purpose: updateSamplePoints, called in there, turns InSync
    // into OutOfSync, so a state set earlier would be lost at once. restoreFromBlob can also have
    // changed the filter state read here.
    ResultState derived = Off;
    switch (system->filterState()) {
    case Pxl::DeviceObject::UpToDate:
        derived = InSync;
        break;
    // These four states come out alike: filters may exist but do not count as matching the
    // settings. Applying stays off until a run ends in InSync or the beam is reset.
    case Pxl::DeviceObject::NeedRecompute:
    case Pxl::DeviceObject::NotReproducible:
    case Pxl::DeviceObject::OldAlgorithm:
    case Pxl::DeviceObject::NewAlgorithm:
        derived = OutOfSync;
        break;
    default:
        derived = Off;
        break;
    }
    if (derived != m_resultState)
        setResultState(derived);

    // The connections are made last, so that nothing the steps above change in the system comes
    // back as a change to react to.
    m_systemConnections << connect(system, &QObject::destroyed, this, &QWidget::close);
    m_systemConnections << connect(system, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                   &BeamsteeringDialog::onSystemKeyChanged);
    m_systemConnections << connect(system, &Pxl::LoudspeakerSystemObject::somethingChangedOnComponent, this,
                                   &BeamsteeringDialog::onComponentChanged);
}

// Counterpart of writeBlobToPreset. Without a readable blob the form keeps what it shows and the
// system is marked NotReproducible, which setBeamSystem then turns into OutOfSync.
void BeamsteeringDialog::restoreFromBlob()
{
    Pxa::DPreset *preset = m_system ? m_system->beamPreset() : nullptr;
    const std::optional<Pxl::Mom::BeamBlob> blob = preset ? Pxl::readBeamBlob(*preset) : std::nullopt;
    if (!blob) {
        qCDebug(lcBeamDialog) << "No beam-blob could be read, leaving UI state as is";
        if (m_system)
            m_system->setFilterState(Pxl::DeviceObject::NotReproducible);
        return;
    }
    m_muteCeiling->setChecked(blob->virtualAreas.muteCeiling);
    m_muteFloor->setChecked(blob->virtualAreas.muteFloor);
    m_muteWall->setChecked(blob->virtualAreas.muteWall);
    m_areaModel->setAreaTypes(blob->areaTypes);
    // A preset this program does not offer: its stored parameters stand as
    // custom ones.
    const bool offered = m_qualityBox->findData(blob->preset, Qt::UserRole, Qt::MatchExactly) >= 0;
    // The number is cast to the enum only after the box is known to offer it; any other value
    // becomes Custom and takes the branch below.
    const Pxl::Mom::Preset stored = offered ? Pxl::Mom::Preset(blob->preset) : Pxl::Mom::Custom;
    if (stored == Pxl::Mom::Custom) {
        m_optimizer->setParams(blob->params);
        showParameters();
        // Stored values come from outside: the optimiser gets them within the
        // ranges of the fields that show them, with the stored switches.
        Pxl::Mom::OptimizerParams bounded = parametersFromFields();
        bounded.rolloffUniformity = blob->params.rolloffUniformity;
        bounded.use1kHzAsTarget = blob->params.use1kHzAsTarget;
        bounded.localRefine = blob->params.localRefine;
        bounded.fixedGauss = blob->params.fixedGauss;
        // Set a second time only if the fields changed a value, for example by cutting a number
        // above a field's maximum down to that maximum.
        if (bounded != m_optimizer->params())
            m_optimizer->setParams(bounded);
    }
    // Cleared first, because the contrast of a system bound before says nothing about this one. It
    // is set again below only for a stored level within the limits, both ends included.
    m_contrastChosen = false;
    selectPreset(stored);
    if (blob->contrast >= Pxl::Mom::minContrastLevel && blob->contrast <= Pxl::Mom::maxContrastLevel) {
        m_contrastSlider->setValue(blob->contrast);
        m_contrastChosen = true;
    }
    // findData gives -1 for a level the box does not have; the current entry then stays.
    const int level = m_splDistributionBox->findData(blob->splDistribution, Qt::UserRole, Qt::MatchExactly);
    if (level >= 0)
        m_splDistributionBox->setCurrentIndex(level);
}

void BeamsteeringDialog::updateTitle()
{
    if (m_system)
        setWindowTitle(tr("Beamsteering: %1").arg(m_system->name()));
}

void BeamsteeringDialog::updateOutOfPlaneMessage()
{
    const int n = m_inSightModel->nAreasOutOfSight();
    m_extraAreasMsg->setText(tr("%n area(s) outside speaker plane not eligible for beamsteering", "", n));
    m_extraAreasMsg->setVisible(n > 0);
}

// Locks the dialog until onArrayReady unlocks it. The running build is cancelled and a new one
// waits for the timer, while the settings go to the optimiser without waiting. m_array keeps the
// old array meanwhile.
void BeamsteeringDialog::rebuildArray()
{
    setEnabled(false);
    m_arrayWatcher->cancel();
    m_arrayBuildTimer->start();
    // This flag is what keeps applying off during the build: updateApplyButtons may run at any
    // moment and would otherwise enable both buttons again, as m_array still points to the old
    // array.
    m_arrayReady = false;
    m_okButton->setEnabled(false);
    m_applyButton->setEnabled(false);
    updateSamplePoints();
}

// Reads m_system when the timer fires, so the build is for the system bound at that moment, not
// for the one that first asked.
void BeamsteeringDialog::startArrayBuild()
{
    m_arrayWatcher->setFuture(m_arrayBuilder ? m_arrayBuilder(m_system.data()) : QFuture<Pxl::BeamsteeringArrayPtr>());
}

void BeamsteeringDialog::onArrayReady()
{
    // A cancelled future reports finished too. It was given up by rebuildArray, whose new build
    // will unlock the dialog, so nothing may be taken over here.
    if (m_arrayWatcher->isCanceled())
        return;
    setEnabled(true);
    Pxl::BeamsteeringArrayPtr array;
    try {
        const QFuture<Pxl::BeamsteeringArrayPtr> future = m_arrayWatcher->future();
        // Asking for the result of a future that has none is not allowed, hence the count. With no
        // result or after an exception, array stays null and the branch below deals with it.
        if (future.resultCount() > 0)
            array = future.result();
    } catch (const std::exception &e) {
        qCWarning(lcBeamDialog).noquote() << "Building the beam-steering array failed:" << e.what();
    } catch (...) {
        qCWarning(lcBeamDialog) << "Building the beam-steering array failed";
    }
    m_array = array;
    if (!m_array) {
        // Nothing to optimise or to write: the dialog stays usable, applying
        // stays off.
        qCWarning(lcBeamDialog) << "No beam-steering array for the system";
        // The views and the optimiser are handed null as well, so they do not go on with the array
        // of an earlier build.
        m_views.setArray(m_system.data(), nullptr);
        m_optimizer->setArray(Pxl::BeamsteeringArrayPtr());
        updateApplyButtons();
        return;
    }
    // A system whose filter state says UpToDate was bound as InSync. If its array carries no beam
    // filters, the state goes to Off, so that what is shown and later written counts as unsteered.
    if (!m_array->hasBeamFilters()) {
        qCWarning(lcBeamDialog) << "BSA has no beam FIRs, resetting";
        if (m_resultState != Off)
            setResultState(Off);
        m_array->resetBeamFilters();
    }
    m_views.setArray(m_system.data(), m_array);
    // The optimiser steers the definition's channels, not the folded ones.
    Pxl::BeamsteeringArrayPtr steered = m_array->clone();
    steered->useUnsteeredStacks();
    m_optimizer->setArray(steered);
    // Set only once the views and the optimiser have the new array, and before updateApplyButtons,
    // because canApply reads it.
    m_arrayReady = true;
    updateApplyButtons();
}

// A new name touches only the title. Position keys and the two calc keys change the geometry the
// array stands for and lead to a rebuild; other keys are ignored, so they do not lock the dialog
// for nothing.
void BeamsteeringDialog::onSystemKeyChanged(const QString &key)
{
    if (key == QLatin1String("name")) {
        updateTitle();
        return;
    }
    if (!Pxl::LoudspeakerSystemObject::isPositionKey(key) && key != QLatin1String("calc.n_components_wo_baseframe")
        && key != QLatin1String("calc.base_setup"))
        return;
    if (m_resultState == InSync)
        setResultState(OutOfSync);
    rebuildArray();
}

// No state is set here, since updateSamplePoints within rebuildArray already takes InSync to
// OutOfSync.
void BeamsteeringDialog::onComponentChanged()
{
    rebuildArray();
}

// Collects areas, mutes and level into one feed for the optimiser and hands the resulting lines to
// the side view. Every caller counts as a change of settings, so InSync falls to OutOfSync. Off
// stays Off, because unsteered filters do not depend on these settings.
void BeamsteeringDialog::updateSamplePoints()
{
    if (!m_system)
        return;
    updateContrastSlider();
    // Filled by position: ceiling, floor, wall. All three are bools, so a swap would compile and
    // mute the wrong side.
    const Pxl::Mom::VirtualAreas mutes{m_muteCeiling->isChecked(), m_muteFloor->isChecked(), m_muteWall->isChecked()};
    const Pxl::BeamOptimizerFeed feed =
        Pxl::beamOptimizerFeed(m_system.data(), m_areaModel->soundAreas(), m_areaModel->silenceAreas(), mutes,
                               m_splDistributionBox->currentData().toInt());
    m_optimizer->setVirtualAreas(feed.areas);
    m_virtualLines = feed.virtualLines;
    m_views.setVirtualAreas(m_virtualLines);
    applyPreset();
    // Matters while a run is going on: onRunMom clears it, so if the wall is muted halfway
    // through, it is true again when the run finishes and the result is shown as OutOfSync.
    m_parametersChanged = true;
    if (m_resultState == InSync)
        setResultState(OutOfSync);
    updateRunHint();
}

// run() returns the reason it could not start, or an empty string once it has started. Only then
// is m_parametersChanged cleared, so that it records changes made after the start.
void BeamsteeringDialog::onRunMom()
{
    const QString problem = m_optimizer->run();
    if (!problem.isEmpty()) {
        // Nothing runs: the state stays as it was.
        PxaGui::Prompter::warning(this, tr("Run MOM"), problem);
        return;
    }
    m_parametersChanged = false;
    setResultState(Computing);
}

// Leaves m_parametersChanged as it is: if the settings changed since the last run, the recomputed
// filters still end up OutOfSync.
void BeamsteeringDialog::onRecomputeFir()
{
    m_optimizer->recomputeFir();
    setResultState(Computing);
}

// Off allows applying, so after a reset the unsteered filters can be written to the preset.
// Without an array only the state changes.
void BeamsteeringDialog::onResetBeam()
{
    if (m_array) {
        m_array->resetBeamFilters();
        m_views.filtersChanged();
    }
    setResultState(Off);
}

void BeamsteeringDialog::onOptimizerStateChanged()
{
    const Pxl::BeamsteeringAlgoMom::State s = m_optimizer->state();
    const bool optimizing = s == Pxl::BeamsteeringAlgoMom::Optimizing;
    // The timer's activity tells whether the progress display has been started, so a repeated
    // notice of the same state does not start it again.
    if (optimizing != m_progressTimer->isActive()) {
        if (optimizing) {
            m_progressTimer->start();
            m_progress->setBusy(true);
            updateProgressText();
        } else {
            m_progressTimer->stop();
            m_progress->setBusy(false);
        }
    }
    // Needed after a cancel: onProgressCancel has already stopped the timer, so leaving Optimizing
    // finds no difference above and skips that branch. Without this line the display would stay
    // up.
    if (!optimizing)
        m_progress->setBusy(false);
    m_busy->setBusy(s == Pxl::BeamsteeringAlgoMom::Firizing);
    const bool idle = s == Pxl::BeamsteeringAlgoMom::Ready || s == Pxl::BeamsteeringAlgoMom::Done;
    m_runOptimizerButton->setEnabled(idle);
    m_resetBeamButton->setEnabled(idle);
    m_recomputeFirButton->setEnabled(s == Pxl::BeamsteeringAlgoMom::Done);
    updateApplyButtons();
    updateRunHint();
}

// Gives a text only in the NoInput state, and an empty one hides the label. The tests go from the
// most basic cause to the most specific: with two areas in sight, both set to silence, the text
// asks for an area set to Sound, not for turning the system.
void BeamsteeringDialog::updateRunHint()
{
    QString hint;
    if (m_optimizer->state() == Pxl::BeamsteeringAlgoMom::NoInput) {
        const Pxl::Mom::OptimizerInput &input = m_optimizer->input();
        if (!m_system)
            hint = tr("No beam-steering system is chosen.");
        else if (!input.array)
            hint = tr("The beam-steering array of this system could not be built.");
        else if (input.areas.soundAreas.empty() && m_inSightModel->areas().isEmpty())
            hint = tr("No audience area is in sight of the system: turn it towards an area to run MOM.");
        else if (input.areas.soundAreas.empty())
            hint = tr("No area is set to Sound: set at least one area in sight to Sound to run MOM.");
        else
            hint = tr("MOM cannot run: %1").arg(Pxl::BeamsteeringAlgoMom::inputProblem(input));
    }
    m_runHint->setText(hint);
    m_runHint->setVisible(!hint.isEmpty());
    m_runOptimizerButton->setToolTip(hint);
    m_resetBeamButton->setToolTip(hint);
}

// The limits belong to the upper step. Strategy 1 at 0.2 gives the long-wait text with -1, other
// strategies give 0.2 with the first text; at 0.3 all strategies show "Turning some knobs..." with
// 0.3.
QPair<QString, double> BeamsteeringDialog::progressText(double p, int goStrategy)
{
    if (goStrategy == 1 && p < 0.3)
        return {tr("Devising filter strategy...\n(may take a few minutes)"), -1.0};
    if (p < 0.3)
        return {tr("Meditating about beams..."), p};
    if (p < 0.5)
        return {tr("Turning some knobs..."), p};
    if (p < 0.7)
        return {tr("Fine-tuning treble..."), p};
    return {tr("Makin' beam beautiful..."), p};
}

void BeamsteeringDialog::updateProgressText()
{
    const QPair<QString, double> shown = progressText(m_optimizer->progress(), m_optimizer->params().goStrategy);
    m_progress->setProgress(shown.second);
    m_progress->setExplanation(shown.first);
}

// The timer stops first, since its next tick would overwrite the text. The display stays up until
// the optimiser reports that it has left the Optimizing state.
void BeamsteeringDialog::onProgressCancel()
{
    m_progressTimer->stop();
    m_progress->setExplanation(tr("STOPPING"));
    m_optimizer->cancel();
}

void BeamsteeringDialog::onComputationFinished()
{
    m_busy->setBusy(false);
    // A waiting timer or a running build means the array is about to be replaced; the filters were
    // computed for the old one and must not be put into it. The result is then dropped and a new
    // run is needed.
    if (!m_arrayBuildTimer->isActive() && !m_arrayWatcher->isRunning() && m_array) {
        m_array->setBeamFilters(m_optimizer->firResult().stacks);
        setResultState(m_parametersChanged ? OutOfSync : InSync);
        m_views.filtersChanged();
        return;
    }
    qCDebug(lcBeamDialog) << "Throwing away computation result: Array has changed...";
    setResultState(OutOfSync);
}

// No filters are set, so those of an earlier run stay in m_array and in the views. They cannot be
// applied until a run finishes or the beam is reset, even if the state was InSync before the run.
void BeamsteeringDialog::onComputationCancelled()
{
    setResultState(OutOfSync);
}

void BeamsteeringDialog::onComputationFailed(const QString &error)
{
    qCWarning(lcBeamDialog).noquote() << "MOM computation failed:" << error;
    setResultState(OutOfSync);
}

// Keeps the distribution plot active only while its own tab is the current one.
void BeamsteeringDialog::onTabChanged(int index)
{
    m_views.setDistributionActive(m_tabWidget->widget(index) == m_views.areaDistribution);
}

// The indicator and the apply buttons both depend on the state, so they are refreshed together
// with it; assigning m_resultState alone would leave them showing the old one.
void BeamsteeringDialog::setResultState(ResultState state)
{
    m_resultState = state;
    updateStateIndicator();
    updateApplyButtons();
}

void BeamsteeringDialog::updateStateIndicator()
{
    switch (m_resultState) {
    case Off:
        m_stateIndicator->setColorImmediately(
            QBrush(styleColour(&GlobalStyleParams::meterBackground, QColor(Qt::black))));
        m_stateIndicator->setToolTip(tr("Beam filters turned off"));
        break;
    case Computing:
        m_stateIndicator->setColorImmediately(
            QBrush(styleColour(&GlobalStyleParams::linkIndicatorSyncing, QColor(Qt::yellow))));
        m_stateIndicator->setToolTip(tr("Beam filters are currently computed..."));
        break;
    case InSync:
        m_stateIndicator->setColorImmediately(
            QBrush(styleColour(&GlobalStyleParams::linkIndicatorInSync, QColor(Qt::green))));
        m_stateIndicator->setToolTip(tr("Beam filters in sync with MOM Settings"));
        break;
    // The one state whose colour is animated, between the syncing and the in-sync colour, to tell
    // it from Computing, which shows the syncing colour steadily.
    case OutOfSync:
        m_stateIndicator->animateColor(styleColour(&GlobalStyleParams::linkIndicatorSyncing, QColor(Qt::yellow)),
                                       styleColour(&GlobalStyleParams::linkIndicatorInSync, QColor(Qt::green)),
                                       1000);
        m_stateIndicator->setToolTip(tr("Run MOM to sync beam filters to settings"));
        break;
    }
}

// Off passes because unsteered filters are a valid result to write. Computing and OutOfSync do
// not: the array would hold filters that do not belong to the settings stored beside them.
bool BeamsteeringDialog::canApply() const
{
    const Pxl::BeamsteeringAlgoMom::State s = m_optimizer->state();
    return m_arrayReady && m_array && m_system && m_system->beamPreset()
        && (s == Pxl::BeamsteeringAlgoMom::Ready || s == Pxl::BeamsteeringAlgoMom::Done)
        && (m_resultState == Off || m_resultState == InSync);
}

void BeamsteeringDialog::updateApplyButtons()
{
    const bool on = canApply();
    m_okButton->setEnabled(on);
    m_applyButton->setEnabled(on);
}

bool BeamsteeringDialog::applyToScenario()
{
    // Checked again although the buttons follow canApply, since this method is public and accept()
    // calls it too. Past this point m_system, its preset and m_array are known to be set.
    if (!canApply()) {
        qCWarning(lcBeamDialog) << "Nothing applied: no system with a DSP preset, no array or no result to apply";
        return false;
    }
    Pxa::DPreset *preset = m_system->beamPreset();
    // A preset without a device item counts as having no outputs. Six channels need at least six:
    // four outputs are refused, six or eight pass.
    const int outputs = preset->deviceItem() ? preset->deviceItem()->childCount(QStringLiteral("output")) : 0;
    if (outputs < m_array->channelCount()) {
        // Writing would stop half-way through the channels.
        PxaGui::Prompter::critical(this, tr("Apply to Scenario"),
                                   tr("The preset of %1 has %2 outputs for %3 channels; nothing was written.")
                                       .arg(m_system->name(), QString::number(outputs),
                                            QString::number(m_array->channelCount())));
        return false;
    }
    try {
        // The FIRs go first, so the blob, which describes them, is not written when the transfer
        // throws.
        Pxl::transferFirs(*m_array, preset);
        writeBlobToPreset();
    } catch (const std::exception &e) {
        qCCritical(lcBeamDialog).noquote() << "Applying the beam filters failed:" << e.what();
        PxaGui::Prompter::critical(this, tr("Apply to Scenario"),
                                   tr("The beam filters could not be written into the preset of %1:\n%2")
                                       .arg(m_system->name(), QString::fromUtf8(e.what())));
        return false;
    }
    // Reached only after both writes succeeded. canApply lets through just Off and InSync, so any
    // state other than Off means filters that match the settings.
    m_system->setFilterState(m_resultState != Off ? Pxl::DeviceObject::UpToDate : Pxl::DeviceObject::Off);
    return true;
}

// Stores what restoreFromBlob reads back. It relies on applyToScenario having checked the system
// and its preset, as it dereferences both.
void BeamsteeringDialog::writeBlobToPreset()
{
    Pxl::Mom::BeamBlob blob;
    blob.areaTypes = m_areaModel->areaTypes();
    blob.splDistribution = m_splDistributionBox->currentData().toInt();
    blob.preset = m_qualityBox->currentData().toInt();
    blob.params = parametersFromFields();
    blob.virtualAreas = {m_muteCeiling->isChecked(), m_muteFloor->isChecked(), m_muteWall->isChecked()};
    // The id is computed from the area types just put into the blob, so they have to be filled in
    // before.
    blob.configurationId = m_system->configurationId(blob.areaTypes, m_listeners);
    blob.contrast = m_contrastSlider->value();
    Pxa::DPreset *preset = m_system->beamPreset();
    preset->setValue(Pxa::TIAddr{"device", "beam-blob"}, Pxl::Mom::beamBlobToBase64(blob));
    preset->setValue(Pxa::TIAddr{"device", "algorithm-version"}, beamAlgorithmVersion);
    preset->setValue(Pxa::TIAddr{"device", "algorithm-id"},
                     m_resultState == Off ? beamAlgorithmUnsteered : beamAlgorithmOptimised);
}

// A refused or failed write leaves the dialog open and the system bound, so nothing the user set
// is lost.
void BeamsteeringDialog::accept()
{
    if (!applyToScenario())
        return;
    QDialog::accept();
    setBeamSystem(nullptr);
}

void BeamsteeringDialog::reject()
{
    QDialog::reject();
    // Unbinding cuts the system's signals and drops unapplied settings: the next showFor, even for
    // the same system, no longer returns early and restores from the preset.
    setBeamSystem(nullptr);
}
