/*
 * Assembles the window for one scenario: editor tabs on the left, the rigging plot and the top
 * view at the upper right, and the side view, spectrum and delay alignment in tabs below them. The
 * editors come from factories that may be missing, and they talk to the window through the
 * callbacks of a shared context. A click in a view or a change of tab decides which object is
 * shown; updateSelection and updateRiggingPlot then pass it on to the views, the spectrum and the
 * export actions. The order of construction matters, since later parts take pointers to earlier
 * ones. Opening and saving are left to m_projectManagement, whose state signal drives the title.
 */
#include "scenario/window/zorsystemwindow.h"

#include <algorithm>

#include <QAction>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <qwt_scale_draw.h>

#include "common/containers/extendedbusyanimation.h"
#include "common/dialogs/savefiledialog.h"
#include "common/prompt/prompter.h"
#include "common/rescue/restorerescuepointdialog.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/scenarioconfiguration.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/soundfield/simulation.h"
#include "scenario/autoeq/autoeqeditor.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/analysis/delayalignmentanalyser.h"
#include "scenario/analysis/delayalignmentwidget.h"
#include "scenario/analysis/simulationalignment.h"
#include "scenario/analysis/spectrum.h"
#include "common/plots/curveplotcurve.h"
#include "pxa/deviceinterface/device.h"
#include "pxa/dsp/filter.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/editors/presetlimiterviewer.h"
#include "scenario/editors/riggingplot.h"
#include "scenario/editors/riggingplotcontrol.h"
#include "scenario/editors/routingeditor.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/device/deviceexports.h"
#include "scenario/venue/scenariospeakergroups.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/simulationvenue.h"
#include "scenario/venue/topviewplotcontrol.h"
#include "scenario/venue/topviewwidget.h"
#include "scenario/window/rescuepointhelper.h"
#include "scenario/window/scenariowindowlogcategories.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "scenario/window/systemreport.h"
#include <qwt_text.h>

namespace {

// The GlobalStyleParams instance has to exist before the window is built.
QIcon zswIcon(const QString &name)
{
    return GlobalStyleParams::instance()->icon(name, true, QString());
}

// The DSP amplifier a user adds by hand: no device is bound to it yet.
constexpr int ZswDspAmpTypeId = 176;
constexpr quint16 ZswDspAmpModelId = 1;
constexpr quint8 ZswDspAmpVendorId = 4;

} // namespace

// The scenario in the services may be null. The analysis views, the speaker groups and the routing
// editor are then not made, and the remaining parts are built with a null scenario.
ZorSystemWindow::ZorSystemWindow(const ScenarioWindowServices &services, const ScenarioWindowParts &parts,
                                 QWidget *parent)
    : QMainWindow(parent), m_services(services), m_propertiesAction(new QAction(tr("Scenario Properties"), this))
{
    setObjectName(QStringLiteral("ZorSystemWindow"));
    m_propertiesAction->setObjectName(QStringLiteral("scenarioPropertiesAction"));
    m_propertiesAction->setIcon(zswIcon(QStringLiteral("gear32")));
    Pxl::ScenarioDbManager *scenario = m_services.scenario;
    // Null when there is no scenario or its simulation is of another class; the venue is then made
    // without a simulation.
    auto *simulation = scenario ? qobject_cast<Pxl::Simulation *>(scenario->simulation()) : nullptr;

    // Made early, because createMenus connects to its slots and takes its recent projects menu,
    // and updateTitle asks it for the project's name and state.
    m_projectManagement = new SystemProjectManagementUI(scenario, this);
    if (scenario) {
        // A value the scenario could not store: the user is told which. Shown
        // in a later turn, as refusals come from edits and write-back timers.
        connect(
            scenario, &Pxl::ScenarioDbManager::valueRefused, this,
            [this](const QString &text) { PxaGui::Prompter::warning(this, tr("Value Not Stored"), text); },
            Qt::QueuedConnection);
    }

    m_centralSplitter = new QSplitter(Qt::Horizontal, this);
    m_centralSplitter->setObjectName(QStringLiteral("centralSplitter"));
    m_leftTabs = new QTabWidget(this);
    m_leftTabs->setObjectName(QStringLiteral("editorTabs"));
    m_bottomTabs = new QTabWidget(this);
    m_bottomTabs->setObjectName(QStringLiteral("plotTabs"));

    // One venue is shared by the top view, the side view and the spectrum, so it is made before
    // them.
    m_venue = new SimulationVenue(simulation, this);
    m_topView = new TopViewWidget(scenario, m_venue, this);
    m_topView->setObjectName(QStringLiteral("topView"));
    // Shift-click and Shift-drag in the top view collect loudspeaker
    // systems into the scenario's speaker group.
    if (scenario) {
        // The top view gets a plain pointer to the object owned here; the destructor takes it back
        // before the owner is gone.
        m_speakerGroups = std::make_unique<ScenarioSpeakerGroups>(scenario->devicesModel());
        m_topView->setSpeakerGroupHook(m_speakerGroups.get());
    }
    m_sideView = new SideViewWidget(scenario, m_venue, this);
    m_sideView->setObjectName(QStringLiteral("sideView"));
    // Needs m_venue from above. It has to run before the context is filled, which hands m_spectrum
    // to the editors.
    createAnalysisViews();
    m_riggingPlot = new RiggingPlot(this);
    m_riggingPlot->setObjectName(QStringLiteral("riggingPlot"));
    qCDebug(lcScenarioWindow) << "Creating ORV...";
    new RiggingPlotControl(m_riggingPlot);

    // Fills m_deviceActions and m_listenerActions, which are copied into the context next; later
    // additions to the lists would not reach the editors.
    createActions();

    // An editor may call back while it is still being made. The callbacks use the left tabs, both
    // views, the spectrum and the rigging plot, so these exist by now. Editors that are not made
    // yet have no widget, and the callbacks pass over them.
    ScenarioWindowParts::Context context;
    context.services = &m_services;
    context.deviceActions = m_deviceActions;
    context.listenerActions = m_listenerActions;
    context.propertiesAction = m_propertiesAction;
    context.showDevice = [this](Pxl::DeviceObject *object) { showDevice(object); };
    context.showListener = [this](Pxl::ListenerObject *object) { showListener(object); };
    context.shownObjectChanged = [this] { updateSelection(); };
    context.spectrum = m_spectrum;
    context.curvesChanged = [this] { updateSpectrumCurves(); };
    context.riggingPlotMayChange = [this] { updateRiggingPlot(); };

    // A missing factory leaves its dialog or editor empty. The matching tab or action is then left
    // out or hidden, and the slots that need it return early.
    if (parts.propertiesDialog)
        m_propertiesDialog = parts.propertiesDialog(context, this);
    if (parts.addConnectedDevicesDialog)
        m_addConnectedDialog = parts.addConnectedDevicesDialog(context, this);
    if (parts.addSpeakerSystemDialog)
        m_addSpeakerDialog = parts.addSpeakerSystemDialog(context, this);
    if (parts.scenarioEditor)
        m_scenarioEditor = parts.scenarioEditor(context, this);
    if (parts.listenerObjectEditor)
        m_listenerEditor = parts.listenerObjectEditor(context, this);
    if (parts.deviceEditor)
        m_deviceEditor = parts.deviceEditor(context, this);
    // The indexes follow the order in createActions: 0 is the connected devices and 1 the speaker
    // system. The third action, the DSP amp, needs no dialog and stays visible.
    m_deviceActions.at(0)->setVisible(m_addConnectedDialog != nullptr);
    m_deviceActions.at(1)->setVisible(m_addSpeakerDialog != nullptr);
    m_propertiesAction->setVisible(m_propertiesDialog != nullptr);

    // A tab's position depends on which editors exist, so tabs are looked up by their widget and
    // not by a fixed index.
    if (m_scenarioEditor.widget)
        m_leftTabs->addTab(m_scenarioEditor.widget, tr("Scenario"));
    if (m_listenerEditor.widget)
        m_leftTabs->addTab(m_listenerEditor.widget, tr("Audience"));
    if (m_deviceEditor.widget)
        m_leftTabs->addTab(m_deviceEditor.widget, tr("Device"));
    // The device doctor and the user-preset manager are the manager window's.
    if (auto *devices = qobject_cast<DeviceEditor *>(m_deviceEditor.widget)) {
        connect(devices, &DeviceEditor::deviceDoctorRequested, this, &ZorSystemWindow::deviceDoctorRequested);
        connect(devices, &DeviceEditor::upmRequestedForDevice, this, &ZorSystemWindow::upmRequestedForDevice);
    }
    buildRiggingAndRouting(scenario);
    // Runs after the device editor is made, since it connects that editor's request for the
    // auto-EQ dialog.
    placeAutoEqEditor(parts, context);
    // The window keeps no pointer to this editor, as it supplies neither a shown object nor a
    // curve.
    if (QWidget *library = parts.presetLibraryEditor ? parts.presetLibraryEditor(context, this) : nullptr)
        m_leftTabs->addTab(library, tr("Preset Lib"));

    // The top view reports a selection and the side view a double click, but both end in the same
    // slots, which bring the matching editor to the front.
    connect(m_topView, &TopViewWidget::listenerSelected, this, &ZorSystemWindow::showListener);
    connect(m_sideView, &SideViewWidget::listenerDoubleClicked, this, &ZorSystemWindow::showListener);
    connect(m_topView, &TopViewWidget::deviceSelected, this, &ZorSystemWindow::showDevice);
    connect(m_sideView, &SideViewWidget::deviceDoubleClicked, this, &ZorSystemWindow::showDevice);
    // Connected only after the tabs are in, because the first tab added becomes the current one
    // and would emit the signal during construction. The constructor calls both slots itself at
    // its end.
    connect(m_leftTabs, &QTabWidget::currentChanged, this, &ZorSystemWindow::updateRiggingPlot);
    connect(m_leftTabs, &QTabWidget::currentChanged, this, &ZorSystemWindow::updateSelection);
    connect(m_projectManagement, &SystemProjectManagementUI::projectStateChanged, this,
            &ZorSystemWindow::updateTitle);

    m_topView->setMinimumSize(PxaGui::px(200), PxaGui::px(200));
    m_leftTabs->setMinimumWidth(PxaGui::px(288));
    // The widest the editors get, and also the width the central splitter gives them below, so
    // they open at full width.
    m_leftTabs->setMaximumWidth(PxaGui::px(400));
    // Narrower tabs than the style's, so that the editors' titles fit the
    // widest left column without scroll buttons.
    m_leftTabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: %1px %2px; }").arg(PxaGui::px(4)).arg(PxaGui::px(7)));

    // Both views colour levels alike.
    connect(m_topView, &TopViewWidget::splLimitsChanged, m_sideView, &SideViewWidget::setSplRange);
    // The signal reports later changes only, so the present range is handed over once.
    m_sideView->setSplRange(m_topView->splRange());

    m_bottomTabs->addTab(m_sideView, tr("Side View"));
    // Spectrum and delay alignment exist only with a scenario; otherwise the side view is the only
    // tab here.
    if (m_spectrum)
        m_bottomTabs->addTab(m_spectrum, tr("Spectrum"));
    if (m_delayAlignment)
        m_bottomTabs->addTab(m_delayAlignment, tr("Delay Alignment"));
    // No fixed least height: the plots' own (the spectrum's axis titles, its
    // legend and frequency axis) make the tabs' least height, so the splitter
    // never squeezes them below it.

    auto *plotSplitter = new QSplitter(Qt::Horizontal, this);
    m_plotSplitter = plotSplitter;
    plotSplitter->setObjectName(QStringLiteral("plotSplitter"));
    // The order sets the splitter's indexes: 0 is the rigging plot and 1 the top view.
    // giveTheTopViewItsRoom relies on it when it moves width from one to the other.
    plotSplitter->addWidget(m_riggingPlot);
    plotSplitter->addWidget(m_topView);
    // With a factor of 0 the rigging plot keeps its width when the window grows, and the top view
    // takes the gain.
    plotSplitter->setStretchFactor(0, 0);
    plotSplitter->setStretchFactor(1, 1);
    auto *rightSplitter = new QSplitter(Qt::Vertical, this);
    rightSplitter->setObjectName(QStringLiteral("rightSplitter"));
    rightSplitter->addWidget(plotSplitter);
    rightSplitter->addWidget(m_bottomTabs);
    // Height gained is shared two to one between the upper plots and the tabs below.
    rightSplitter->setStretchFactor(0, 2);
    rightSplitter->setStretchFactor(1, 1);
    m_centralSplitter->addWidget(m_leftTabs);
    m_centralSplitter->addWidget(rightSplitter);
    m_centralSplitter->setStretchFactor(0, 0);
    m_centralSplitter->setStretchFactor(1, 1);
    m_centralSplitter->setContentsMargins(3, 3, 3, 3);

    // The drawing areas of the plots line up.
    const int extent = PxaGui::px(40);
    m_topView->axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(extent);
    m_sideView->axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(extent - 4);
    if (m_spectrum)
        m_spectrum->axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(extent - 4);

    // Room for the editors at their widest, the rigging plot and the top
    // view with its whole plot control, as far as the screen has room.
    PxaGui::resizeWithinScreen(this, QSize(PxaGui::px(DefaultWidth), PxaGui::px(DefaultHeight)));
    // The sizes of each splitter add up to the default width or height, or to what the
    // neighbouring column leaves of it. If the screen allowed less, QSplitter shares out the
    // shortage by these sizes, so they still act as proportions.
    plotSplitter->setSizes({PxaGui::px(260), PxaGui::px(DefaultWidth - 400 - 260)});
    rightSplitter->setSizes({PxaGui::px(440), PxaGui::px(DefaultHeight - 440)});
    m_centralSplitter->setSizes({PxaGui::px(400), PxaGui::px(DefaultWidth - 400)});

    m_busy = new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), m_topView);
    m_busy->setObjectName(QStringLiteral("busyAnimation"));
    m_busy->setExplanation(tr("Loading Measurements..."));
    if (Pxl::SpeakerLibrary *library = m_services.configuration ? m_services.configuration->speakerLibrary() : nullptr) {
        // The animation is the context object of both connections, so they end with it and the
        // lambdas never meet a deleted one.
        connect(library, &Pxl::SpeakerLibrary::startedLoadingSpeakers, m_busy, [this] { m_busy->setBusy(true); });
        connect(library, &Pxl::SpeakerLibrary::finishedLoadingSpeakers, m_busy, [this] { m_busy->setBusy(false); });
        // Loading may have begun before the signals were connected; the start would then be missed
        // and the animation stay off.
        if (library->isLoadingMeasurements())
            m_busy->setBusy(true);
    }

    // Comes after the dialogs and the analysis views, because the menus read m_propertiesDialog
    // and m_analyser to decide what they offer.
    createMenus();

    setCentralWidget(m_centralSplitter);
    setAcceptDrops(true);

    // Sets the first state of the plot, the views, the export actions and the title. It has to
    // follow createMenus, or the export and save actions would miss it.
    updateRiggingPlot();
    updateSelection();
    updateTitle();
    qCDebug(lcScenarioWindow) << "ORV construction finished";
}

// A widget of any class gets its tab, but the connection is made only if both editors are of the
// classes named here. Without a device editor the tab is still added.
void ZorSystemWindow::placeAutoEqEditor(const ScenarioWindowParts &parts, const ScenarioWindowParts::Context &context)
{
    if (parts.autoEqEditor)
        m_autoEqEditor = parts.autoEqEditor(context, this);
    if (!m_autoEqEditor.widget)
        return;
    m_leftTabs->addTab(m_autoEqEditor.widget, tr("Subsystem"));
    auto *devices = qobject_cast<DeviceEditor *>(m_deviceEditor.widget);
    auto *autoEqs = qobject_cast<AutoEqEditor *>(m_autoEqEditor.widget);
    if (devices && autoEqs)
        connect(devices, &DeviceEditor::autoEqDialogRequested, autoEqs, &AutoEqEditor::showAutoEqDialog);
}

// The members are destroyed before the base class deletes the child widgets, so the top view
// outlives m_speakerGroups. Without this call it would hold a dangling pointer in between.
ZorSystemWindow::~ZorSystemWindow()
{
    qCDebug(lcScenarioWindow) << "Destroying ORV";
    m_topView->setSpeakerGroupHook(nullptr);
}

// Makes the actions that the editors get through the context. They are children of the window, so
// whoever shows them must not delete them.
void ZorSystemWindow::createActions()
{
    Pxl::ScenarioDbManager *scenario = m_services.scenario;

    auto *connected = new QAction(tr("... Connected Devices"), this);
    connected->setObjectName(QStringLiteral("addConnectedDevicesAction"));
    connect(connected, &QAction::triggered, this, &ZorSystemWindow::showAddConnectedDevices);
    auto *speaker = new QAction(tr("... Speaker System"), this);
    speaker->setObjectName(QStringLiteral("addSpeakerSystemAction"));
    connect(speaker, &QAction::triggered, this, [this] {
        // The dialog is made later than this action, so it is looked up at the click and not
        // captured here.
        if (!m_addSpeakerDialog)
            return;
        m_addSpeakerDialog->showNormal();
        m_addSpeakerDialog->raise();
    });
    auto *amp = new QAction(tr("... DSP Amp"), this);
    amp->setObjectName(QStringLiteral("addDspAmpAction"));
    // The scenario pointer is copied into the lambda, so the scenario has to outlive the action.
    // The devices model is asked for at each click.
    connect(amp, &QAction::triggered, this, [scenario] {
        if (scenario && scenario->devicesModel())
            scenario->devicesModel()->addAmplifier2(ZswDspAmpTypeId, 0, ZswDspAmpModelId, ZswDspAmpVendorId,
                                                    tr("My DSP Amp"), Pxa::PresetInfoList::Index());
    });
    // The constructor addresses this list by index, so a changed order has to be followed there.
    m_deviceActions = {connected, speaker, amp};

    struct ListenerEntry
    {
        const char *text;
        const char *name;
        int type;
    };
    // A null text stands for a separator. The texts are only marked for translation here, since
    // the static table is filled once; tr translates them when the actions are made. The type
    // numbers go to addListenerObject as they are and have to agree with the model.
    static const ListenerEntry entries[] = {
        {QT_TR_NOOP("... new Listener Position"), "addListenerPositionAction", 0},
        {nullptr, nullptr, -1},
        {QT_TR_NOOP("... new Audience Area (Rectangular)"), "addRectangularAreaAction", 1},
        {QT_TR_NOOP("... new Audience Area (Trapezoidal)"), "addTrapezoidalAreaAction", 2},
        {QT_TR_NOOP("... new Audience Area (Right Trapezoidal)"), "addRightTrapezoidalAreaAction", 3},
        {QT_TR_NOOP("... new Audience Area (Circular Sector)"), "addCircularSectorAreaAction", 4},
        {QT_TR_NOOP("... new Audience Area (Annular Sector)"), "addAnnularSectorAreaAction", 5},
        {nullptr, nullptr, -1},
        {QT_TR_NOOP("... new Averaging Group"), "addAveragingGroupAction", 6},
    };
    for (const ListenerEntry &entry : entries) {
        auto *action = new QAction(this);
        if (!entry.text) {
            action->setSeparator(true);
        } else {
            action->setText(tr(entry.text));
            action->setObjectName(QLatin1String(entry.name));
            // The number is copied out, so the lambda does not depend on the loop's reference.
            const int type = entry.type;
            connect(action, &QAction::triggered, this, [scenario, type] {
                auto *model = scenario ? qobject_cast<Pxl::ListenerObjectsModel *>(scenario->listenerObjectsModel())
                                       : nullptr;
                if (model)
                    model->addListenerObject(type);
            });
        }
        // Separators are added as well and count in the list: nine entries with two separators put
        // the averaging group at index 8.
        m_listenerActions << action;
    }
}

// What is visible is decided once, from the services and dialogs present now. A service that is
// set later does not bring its entry back.
void ZorSystemWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction *newProject = file->addAction(zswIcon(QStringLiteral("paper32")), tr("New Project"));
    newProject->setObjectName(QStringLiteral("newProjectAction"));
    newProject->setShortcut(QKeySequence::New);
    connect(newProject, &QAction::triggered, m_projectManagement, &SystemProjectManagementUI::newProject);
    QAction *open = file->addAction(zswIcon(QStringLiteral("folder32")), tr("Open Project..."));
    open->setObjectName(QStringLiteral("openProjectAction"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, m_projectManagement, &SystemProjectManagementUI::openProject);
    // Kept in a member because updateTitle switches it with the project's name.
    m_saveAction = file->addAction(tr("Save Project"));
    m_saveAction->setObjectName(QStringLiteral("saveProjectAction"));
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, m_projectManagement, &SystemProjectManagementUI::saveProject);
    QAction *saveAs = file->addAction(tr("Save Project as..."));
    saveAs->setObjectName(QStringLiteral("saveProjectAsAction"));
    saveAs->setShortcut(QKeySequence::SaveAs);
    connect(saveAs, &QAction::triggered, m_projectManagement, &SystemProjectManagementUI::saveProjectAs);
    file->addMenu(m_projectManagement->recentProjectsMenu());
    file->addSeparator();
    QAction *rescue = file->addAction(tr("Restore/Manage Rescue Points..."));
    rescue->setObjectName(QStringLiteral("rescuePointsAction"));
    connect(rescue, &QAction::triggered, this, &ZorSystemWindow::manageRescuePoints);
    addReportAndSpeakerExport(file);
    // addSeparator returns an action too, so the line can be hidden together with the entry below
    // it.
    file->addSeparator()->setVisible(bool(m_services.installSpeakerDefinition));
    QAction *install = file->addAction(zswIcon(QStringLiteral("plus32")), tr("Install Speaker Definition..."));
    install->setObjectName(QStringLiteral("installSpeakerDefinitionAction"));
    install->setVisible(bool(m_services.installSpeakerDefinition));
    connect(install, &QAction::triggered, this, [this] {
        if (m_services.installSpeakerDefinition)
            m_services.installSpeakerDefinition(this);
    });
    QAction *manage = file->addAction(tr("Manage Speaker Definitions..."));
    manage->setObjectName(QStringLiteral("manageSpeakerDefinitionsAction"));
    manage->setVisible(bool(m_services.manageSpeakerDefinitions));
    connect(manage, &QAction::triggered, this, [this] {
        if (m_services.manageSpeakerDefinitions)
            m_services.manageSpeakerDefinitions();
    });
    file->addSeparator()->setVisible(m_propertiesDialog != nullptr);
    // The same action that the editors got through the context, so one connection serves every
    // place where it is shown.
    file->addAction(m_propertiesAction);
    connect(m_propertiesAction, &QAction::triggered, this, [this] {
        if (m_propertiesDialog)
            m_propertiesDialog->showNormal();
    });

    QMenu *view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    QAction *manager = view->addAction(tr("Open %1").arg(m_services.managerTitle));
    manager->setObjectName(QStringLiteral("openManagerAction"));
    connect(manager, &QAction::triggered, this, [this] {
        if (m_services.showManager)
            m_services.showManager();
    });
    // The manager entry is the only one in this menu, so the whole menu goes when there is no
    // manager to show.
    view->menuAction()->setVisible(bool(m_services.showManager));

    if (m_services.developer) {
        // Hidden while it has no entry.
        QMenu *developer = menuBar()->addMenu(tr("&Developer"));
        developer->setObjectName(QStringLiteral("developerMenu"));
        addPresetExports(developer);
        addDeveloperEntries(developer);
        // There is no analyser without a scenario, and then neither the separator nor the entry is
        // added.
        if (m_analyser) {
            developer->addSeparator();
            m_analyserAction = developer->addAction(tr("Show Delay Alignment Analyser"));
            m_analyserAction->setObjectName(QStringLiteral("showDelayAlignmentAnalyserAction"));
            connect(m_analyserAction, &QAction::triggered, this, [this] {
                if (!m_analyser)
                    return;
                m_analyser->show();
                m_analyser->raise();
            });
        }
        developer->menuAction()->setVisible(!developer->actions().isEmpty());
    }
}

void ZorSystemWindow::openProjectFile(const QString &path, bool temporary)
{
    m_projectManagement->openProjectFile(path, temporary);
}

void ZorSystemWindow::manageRescuePoints()
{
    // A folder given by the services takes precedence; otherwise the rescue points lie in a folder
    // named rescue under the application's local data.
    const QString folder = m_services.rescueFolder.isEmpty()
        ? QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
              .filePath(QStringLiteral("rescue"))
        : m_services.rescueFolder;
    // A helper is made for each run and handed over with its ownership, so the window keeps
    // nothing of it.
    RestoreRescuePointDialog::run(
        this, folder, QStringLiteral("orv"),
        std::make_unique<RescuePointHelper>(m_services.scenario, m_projectManagement, this),
        GlobalStyleParams::instance()->icon(QStringLiteral("minus32")));
}

// Besides opening the dialog it selects all enabled rows anew each time, so a selection left from
// an earlier showing is lost.
void ZorSystemWindow::showAddConnectedDevices()
{
    if (!m_addConnectedDialog)
        return;
    m_addConnectedDialog->showNormal();
    m_addConnectedDialog->raise();
    // Every device that can be added now is offered, chosen.
    auto *table = m_addConnectedDialog->findChild<QAbstractItemView *>(QStringLiteral("devicesTable"));
    // The table is found by its object name, so the name in the dialog has to match. Without a
    // table or a model the dialog is still shown, only without a selection.
    if (!table || !table->model() || !table->selectionModel())
        return;
    // The select call below only adds rows, so what was selected before has to be cleared first.
    table->clearSelection();
    QItemSelection rows;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // The first column's flag stands for the whole row. Of three rows with the middle one
        // disabled, rows 0 and 2 are chosen.
        if (model->flags(index) & Qt::ItemIsEnabled)
            rows.select(index, model->index(row, model->columnCount() - 1));
    }
    // The rows are collected and selected in one call, so listeners hear of one change and not of
    // one per row.
    table->selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Gives -1 for a null widget and for one that is in no tab. The current index is -1 too when there
// are no tabs, so callers test it for 0 or more before comparing; otherwise a missing editor would
// count as the current one.
int ZorSystemWindow::tabIndexOf(QWidget *widget) const
{
    return widget ? m_leftTabs->indexOf(widget) : -1;
}

// The object is set before the tab is switched, because the switch runs updateSelection, which
// asks the editor for its object. The last call covers the case that the tab was in front already
// and no signal comes. The rigging plot is not updated here; it follows the tab change or the
// editor's callback.
void ZorSystemWindow::showDevice(Pxl::DeviceObject *object)
{
    if (!m_deviceEditor.widget)
        return;
    if (m_deviceEditor.showObject)
        m_deviceEditor.showObject(object);
    m_leftTabs->setCurrentWidget(m_deviceEditor.widget);
    updateSelection();
}

// Keeps the order of showDevice for the same reason: object first, then tab, then an explicit
// update.
void ZorSystemWindow::showListener(Pxl::ListenerObject *object)
{
    if (!m_listenerEditor.widget)
        return;
    if (m_listenerEditor.showObject)
        m_listenerEditor.showObject(object);
    m_leftTabs->setCurrentWidget(m_listenerEditor.widget);
    updateSelection();
}

// The one place that passes the shown object on. It runs on a change of tab, from both show slots
// and from the editors' shownObjectChanged callback.
void ZorSystemWindow::updateSelection()
{
    const int current = m_leftTabs->currentIndex();
    Pxl::AbstractPersistentObject *shown = nullptr;
    // Only the device and audience tabs have an object to mark. With another tab in front the
    // views get null and mark nothing.
    if (current >= 0 && current == tabIndexOf(m_deviceEditor.widget) && m_deviceEditor.currentObject)
        shown = m_deviceEditor.currentObject();
    else if (current >= 0 && current == tabIndexOf(m_listenerEditor.widget) && m_listenerEditor.currentObject)
        shown = m_listenerEditor.currentObject();
    m_topView->setEditedObject(shown);
    m_sideView->setEditedObject(shown);
    updateSpectrumCurves();
    updateExportActions();
}

// Without a scenario all members set here stay null, and the code that uses them tests for it.
void ZorSystemWindow::createAnalysisViews()
{
    Pxl::ScenarioDbManager *scenario = m_services.scenario;
    if (!scenario)
        return;
    auto *simulation = qobject_cast<Pxl::Simulation *>(scenario->simulation());
    // Shared by the delay alignment widget, the analyser and the spectrum, so that all three work
    // with the same alignment.
    m_alignment = new SimulationAlignment(simulation, this);
    m_delayAlignment = new DelayAlignmentWidget(scenario, m_alignment, this);
    m_delayAlignment->setObjectName(QStringLiteral("delayAlignmentWidget"));
    m_analyser = new DelayAlignmentAnalyser(scenario, m_alignment, this);
    // The analyser takes over controls that belong to the widget, so the widget has to be made
    // first.
    m_analyser->setControls(m_delayAlignment->controls());
    m_spectrum = new Spectrum(scenario, m_venue, m_alignment, this);
    connect(m_delayAlignment, &DelayAlignmentWidget::deviceDoubleClicked, this, &ZorSystemWindow::showDevice);
}

// Follows the tab in front: the device tab and the subsystem tab each offer a curve, and any other
// tab takes the curve away.
void ZorSystemWindow::updateSpectrumCurves()
{
    if (!m_spectrum)
        return;
    const int current = m_leftTabs->currentIndex();
    const bool deviceTab = current >= 0 && current == tabIndexOf(m_deviceEditor.widget);
    const bool subsystemTab = current >= 0 && current == tabIndexOf(m_autoEqEditor.widget);
    // The EQ curve of the device editor, or of the auto-EQ editor's subsystem.
    const ScenarioWindowParts::Editor *source = deviceTab ? &m_deviceEditor : subsystemTab ? &m_autoEqEditor : nullptr;
    QAbstractItemModel *eq = source && source->currentEqModel ? source->currentEqModel() : nullptr;
    // A model that is set already is not set again. The exception is null: while the spectrum
    // still counts as active, null is passed on even if its model is null as well.
    if (eq != m_spectrum->model() || (!eq && m_spectrum->isActive()))
        m_spectrum->setModel(eq);
    // Marked as plain text, as Qwt would otherwise treat a title that looks like markup as rich
    // text. Without a source the old title stays.
    if (source && source->currentEqTitle)
        m_spectrum->mainCurve()->setTitle(QwtText(source->currentEqTitle(), QwtText::PlainText));
    // Only the device editor supplies a FIR filter. On the other tabs an empty pointer is set, so
    // the filter of the last device does not linger.
    m_spectrum->setFirFilter(deviceTab && m_deviceEditor.currentFir ? m_deviceEditor.currentFir()
                                                                    : std::shared_ptr<Pxa::Filter>());
    m_spectrum->replot();
}

// A changed project named Hall gives "Hall* - " and the base title, an unchanged one "Hall - ".
// Without a name, changes show as "(unsaved) - " and no changes as the base title alone.
void ZorSystemWindow::updateTitle()
{
    const QString name = m_projectManagement->projectName();
    const bool dirty = m_projectManagement->isProjectDirty();
    QString title;
    if (!name.isEmpty())
        title = (dirty ? QStringLiteral("%1* - %2") : QStringLiteral("%1 - %2")).arg(name, baseTitle());
    else
        title = dirty ? QStringLiteral("(unsaved) - ") + baseTitle() : baseTitle();
    setWindowTitle(title);
    // Saving needs a project with a name; until then only the "save as" entry can be used. The
    // action is tested because it does not exist before createMenus has run.
    if (m_saveAction)
        m_saveAction->setEnabled(!name.isEmpty());
}

// Takes exactly one local file, so two dropped projects are refused as a whole.
bool ZorSystemWindow::acceptsDrop(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return false;
    // Only the part after the last dot counts, in lower case: "Box.v2.HYSD" is taken as hysd.
    const QString suffix = QFileInfo(urls.first().toLocalFile()).suffix().toLower();
    return suffix == QLatin1String("hysd") || suffix == SystemProjectManagementUI::projectSuffix();
}

void ZorSystemWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A show event also comes when the window is shown again after hiding. The flag limits the
    // adjustment to the first time, so a splitter position chosen later is kept.
    if (m_roomGiven)
        return;
    m_roomGiven = true;
    // Once the shown window has its layout.
    QTimer::singleShot(0, this, &ZorSystemWindow::giveTheTopViewItsRoom);
}

// Qt delivers a drop only after the drag was accepted, so this test also guards dropEvent, which
// looks at the first URL without checking number or suffix again.
void ZorSystemWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
}

void ZorSystemWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.isEmpty())
        return;
    const QString path = urls.first().toLocalFile();
    qCDebug(lcScenarioWindow).noquote() << "Dropped on System:" << path;
    event->acceptProposedAction();
    activateWindow();
    raise();
    // A speaker definition goes to the installer and never reaches the project code. Without an
    // installer service the drop has no effect.
    if (QFileInfo(path).suffix().toLower() == QLatin1String("hysd")) {
        if (m_services.installSpeakerDefinitionFile)
            m_services.installSpeakerDefinitionFile(path, this);
        return;
    }
    // What is left by now has the project suffix. It is opened with the temporary flag off.
    m_projectManagement->openProjectFile(path, false);
}

// Called after the rigging plot is made and at the point where the routing tab has its place,
// between the device and subsystem tabs.
void ZorSystemWindow::buildRiggingAndRouting(Pxl::ScenarioDbManager *scenario)
{
    if (m_services.developer && scenario) {
        m_routingEditor = new RoutingEditor(scenario, this);
        m_routingEditor->setObjectName(QStringLiteral("routingEditor"));
        m_leftTabs->addTab(m_routingEditor, tr("Routing (DEV)"));
    }
    // A reset library may draw the systems otherwise.
    auto *library = scenario ? dynamic_cast<QAbstractItemModel *>(scenario->speakerLibrary()) : nullptr;
    // The cast gives null if the library is not an item model; the plot then gets no refresh from
    // it.
    if (library)
        connect(library, &QAbstractItemModel::modelReset, m_riggingPlot, &RiggingPlot::refresh);
}

void ZorSystemWindow::addDeveloperEntries(QMenu *developer)
{
    QAction *limiters = developer->addAction(tr("View Limiter/Preset Details..."));
    limiters->setObjectName(QStringLiteral("viewLimiterDetailsAction"));
    limiters->setEnabled(m_services.scenario != nullptr);
    connect(limiters, &QAction::triggered, this, [this] {
        if (!m_services.scenario)
            return;
        // open returns at once, so the viewer cannot live on the stack. A new one is made for each
        // call and deletes itself when closed.
        auto *viewer = new PresetLimiterViewer(m_services.scenario, this);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->open();
    });
}

// Shows the rigging of the device in front and hides the plot otherwise. A loudspeaker system is
// shown itself; a speaker group is represented by its first member, provided that the group has
// rigging. An audience or scenario tab always hides the plot.
void ZorSystemWindow::updateRiggingPlot()
{
    Pxl::RiggableDeviceObject *shown = nullptr;
    const int current = m_leftTabs->currentIndex();
    if (current >= 0 && current == tabIndexOf(m_deviceEditor.widget) && m_deviceEditor.currentObject) {
        Pxl::AbstractPersistentObject *object = m_deviceEditor.currentObject();
        if (auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(object)) {
            shown = system;
        } else if (auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(object)) {
            if (group->isRiggingAvailable()) {
                const QVector<Pxl::LoudspeakerSystemObject *> members = group->members();
                shown = members.isEmpty() ? nullptr : members.first();
            }
        }
    }
    // Has to be read before setVisible changes it. isVisibleTo ignores whether the window itself
    // is shown, so the answer is right during construction too. While the window is hidden no
    // adjustment is started; the first show event does that.
    const bool appears = shown && !m_riggingPlot->isVisibleTo(this);
    m_riggingPlot->setVisible(shown != nullptr);
    // Null is passed on as well, so that a hidden plot does not go on referring to an earlier
    // object.
    m_riggingPlot->setObject(shown);
    // Once the shown rigging plot has its place.
    if (appears && isVisible())
        QTimer::singleShot(0, this, &ZorSystemWindow::giveTheTopViewItsRoom);
}

void ZorSystemWindow::giveTheTopViewItsRoom()
{
    // On a narrow screen the editors at their widest and the rigging plot
    // leave the top view too narrow for its plot control in one row: the
    // rigging plot gives up width down to a canvas of 200 scaled pixels that
    // still reads its axes. (The editors keep theirs: narrower, they cut
    // their fields.)
    TopViewPlotControl *control = m_topView->plotControl();
    if (!control || !m_plotSplitter)
        return;
    // The width the control wants in one row, with a margin on both sides, less what the canvas
    // has. A row of 500 with margins of 5 on a canvas of 450 lacks 500 + 10 - 450 = 60 pixels.
    int missing = control->oneRowWidth() + 2 * PlotControl::edgeMargin - m_topView->canvas()->width();
    if (missing <= 0)
        return;
    // A hidden rigging plot takes no width, so there is nothing to move.
    if (!m_riggingPlot->isVisibleTo(this))
        return;
    // The least canvas plus what the plot needs around it for axes and frame. At a scale of 1, a
    // plot 260 wide with a canvas of 210 has 50 around it and must not go below 250.
    const int minimum = PxaGui::px(200) + m_riggingPlot->width() - m_riggingPlot->canvas()->width();
    QList<int> sizes = m_plotSplitter->sizes();
    // The plot gives no more than it has above its minimum, even if that does not cover the whole
    // need: with 60 missing, a size of 260 and a minimum of 250, only 10 are taken. A plot already
    // below its minimum gives 0 and not a negative width.
    const int taken = std::min(missing, std::max(0, sizes.at(0) - minimum));
    if (taken <= 0)
        return;
    sizes[0] -= taken;
    sizes[1] += taken;
    m_plotSplitter->setSizes(sizes);
    // The narrower plot may lay its axes out wider (other tick labels at its
    // ends): what its canvas lost beyond the 200 pixels goes back to it.
    const int wanted = PxaGui::px(200);
    // Giving width back can change the axes once more, so the canvas is measured anew in each
    // pass. The limit of three ends the loop even if the layout does not settle.
    for (int pass = 0; pass < 3; ++pass) {
        // Without this the canvas would still have the width of the layout before the splitter
        // moved.
        m_riggingPlot->updateLayout();
        const int shortfall = wanted - m_riggingPlot->canvas()->width();
        if (shortfall <= 0)
            break;
        sizes = m_plotSplitter->sizes();
        // The top view never goes below its own minimum width for this. If it has nothing to
        // spare, the result is 0 or less and the loop ends with the rigging plot a little short.
        const int back = std::min(shortfall, sizes.at(1) - m_topView->minimumWidth());
        if (back <= 0)
            break;
        sizes[0] += back;
        sizes[1] -= back;
        m_plotSplitter->setSizes(sizes);
    }
}

void ZorSystemWindow::addReportAndSpeakerExport(QMenu *file)
{
    file->addSeparator();
    QAction *report = file->addAction(zswIcon(QStringLiteral("notecheck32")), tr("Generate Report..."));
    report->setObjectName(QStringLiteral("generateReportAction"));
    report->setVisible(m_services.scenario != nullptr);
    connect(report, &QAction::triggered, this, &ZorSystemWindow::generateReport);
    // Always in the menu, but usable only while a fitting device is shown; updateExportActions
    // switches it.
    m_xglcAction = file->addAction(tr("Export current Speaker to XGLC..."));
    m_xglcAction->setObjectName(QStringLiteral("exportSpeakerToXglcAction"));
    connect(m_xglcAction, &QAction::triggered, this, [this] {
        // The editor is looked up at the click. If the device tab holds another kind of widget,
        // nothing happens.
        if (auto *editor = qobject_cast<DeviceEditor *>(m_deviceEditor.widget))
            editor->exportSpeakerToXglc();
    });
}

// Called only for the developer menu. Otherwise both actions stay null, which is why
// updateExportActions tests them one by one.
void ZorSystemWindow::addPresetExports(QMenu *developer)
{
    m_binaryAction = developer->addAction(tr("Export current DB Preset to binary..."));
    m_binaryAction->setObjectName(QStringLiteral("exportPresetAsBinaryAction"));
    connect(m_binaryAction, &QAction::triggered, this, [this] {
        if (auto *editor = qobject_cast<DeviceEditor *>(m_deviceEditor.widget))
            editor->exportPresetAsBinary();
    });
    m_xmlAction = developer->addAction(tr("Export current DB Preset to xml..."));
    m_xmlAction->setObjectName(QStringLiteral("exportPresetAsXmlAction"));
    connect(m_xmlAction, &QAction::triggered, this, [this] {
        if (auto *editor = qobject_cast<DeviceEditor *>(m_deviceEditor.widget))
            editor->exportPresetAsXml();
    });
}

// Called through updateSelection, so it runs on each change of tab or shown object. An editor's
// callback can bring it here before the menus exist, hence the tests of the actions.
void ZorSystemWindow::updateExportActions()
{
    // Only while the device tab shows a device: a database preset for the
    // preset exports, the cluster setup's GLL names for the speaker export.
    auto *device = qobject_cast<Pxl::DeviceObject *>(
        m_leftTabs && m_leftTabs->currentIndex() >= 0 && m_leftTabs->currentIndex() == tabIndexOf(m_deviceEditor.widget)
                && m_deviceEditor.currentObject
            ? m_deviceEditor.currentObject()
            : nullptr);
    // With no device shown, or an object of another class, the pointer is null and both answers
    // are false, which disables all three exports.
    const bool hasPreset = device && device->activePreset();
    const bool hasXglc = device && device->hasBeamConfiguration();
    if (m_binaryAction)
        m_binaryAction->setEnabled(hasPreset);
    if (m_xmlAction)
        m_xmlAction->setEnabled(hasPreset);
    if (m_xglcAction)
        m_xglcAction->setEnabled(hasXglc);
}

void ZorSystemWindow::generateReport()
{
    Pxl::ScenarioDbManager *scenario = m_services.scenario;
    if (!scenario)
        return;
    const QString key = QStringLiteral("systemReportPath");
    QSettings settings;
    // The folder of the last report that was written, or the documents folder if there is none
    // yet.
    const QString folder =
        settings.value(key, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toString();
    // Without a scenario row the name is empty and goes into the proposed file name as such.
    const QString name = scenario->scenario() ? scenario->scenario()->value(QStringLiteral("name")).toString()
                                              : QString();
    const QString path = PxaGui::getSaveFileNameWithSuffix(
        this, tr("Generate Report"), DeviceExports::proposedFilePath(folder, name, QStringLiteral(".pdf")),
        tr("PDF - Portable Document Format (*.pdf)"));
    // An empty path means that the user has cancelled; that is no failure and brings no message.
    if (path.isEmpty())
        return;
    // The report is made and written within this call, so the window waits for it and the
    // temporary object needs no owner.
    if (!SystemReport(scenario).writePdf(path)) {
        PxaGui::Prompter::critical(this, tr("Failed Generating Report"),
                                   tr("Oh no, I failed to write the report to %1... We may want to try again at a "
                                      "different storage location.")
                                       .arg(path));
        return;
    }
    // Stored only after success, so a folder that refused the report is not proposed next time.
    // Only the directory is kept: for /data/reports/Hall.pdf it is /data/reports.
    settings.setValue(key, QFileInfo(path).absolutePath());
}
