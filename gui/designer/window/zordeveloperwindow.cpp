/*
 * Assembles the designer's main window from a left column, the configuration pages and the
 * response plots, and connects them to the preset manager. The constructor works in a fixed order:
 * parts, repair of stored presets, layout, pages, menus, connections and finally the restored
 * project state. After that, signals drive the window: changes of the device type or preset
 * address lead to updateUiStructure, edits of outputs to updateVirtualOutputActions, and project
 * changes to updateTitle. The page tabs and the signal-flow window follow each other through
 * syncComponent and selectComponentTab. Project files are handed to ProjectManagementUI, while
 * flashing and exports start here and report their failures to the user.
 */
#include "designer/window/zordeveloperwindow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/dialogs/demodeviceeditordialog.h"
#include "common/dialogs/savefiledialog.h"
#include "common/models/selectedinputsource.h"
#include "common/prompt/prompter.h"
#include "common/rescue/designerrescuehelper.h"
#include "common/rescue/restorerescuepointdialog.h"
#include "common/tables/windowstylesheets.h"
#include "common/utils/guiutils.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
#include "designer/editors/zorchanneleditor.h"
#include "designer/flash/flashlogbox.h"
#include "designer/mv7/exportmv7groupbox.h"
#include "designer/plots/plotgroup.h"
#include "designer/signalflow/signalflowwindow.h"
#include "designer/window/chosehwversiondialog.h"
#include "designer/window/presetoverviewwidget.h"
#include "designer/window/projectmanagementui.h"
#include "designer/window/resourceoverviewwidget.h"
#include "designer/window/zordevglassoverlay.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/devicetypes.h"
#include "pxl/curves/curvesimulation.h"
#include "pxl/curves/curvewriter.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/designer/presetmanager.h"
#include "pxl/rules/outputlayout.h"
#include "pxl/rules/presetrepairreport.h"

using PxaGui::px;

namespace {

Q_LOGGING_CATEGORY(lcDeveloperWindow, "gui.designer.window")

// The window's view of the input selected on its current page, for the plots.
class DeveloperWindowSelectedInput : public SelectedInputSource
{
public:
    explicit DeveloperWindowSelectedInput(ZorDeveloperWindow *window) : SelectedInputSource(window), m_window(window)
    {
        // The window's signal carries no value. The input is read when the signal arrives, so
        // listeners get the one of the page then in front.
        connect(window, &ZorDeveloperWindow::currentlySelectedInputChanged, this,
                [this] { emit currentlySelectedInputChanged(m_window->currentlySelectedInput()); });
    }
    int currentlySelectedInput() const override { return m_window->currentlySelectedInput(); }

private:
    ZorDeveloperWindow *m_window;
};

// The left column in its scroll area: of a fixed width, so its height need
// not follow its width (a wrapped status text would otherwise make the scroll
// area give the column its preferred height instead of its minimum, and
// scroll where the preset list could give up rows). The scroll area asks the
// layout around it, which asks the column.
class DeveloperWindowColumn : public QWidget
{
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return false; }
};

// Start folder of the export dialogs until an export has stored a path of its own.
QString developerWindowDocuments()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool developerWindowIsType(int type, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

} // namespace

// The order of the steps below matters: menus and slots use the parts without testing them for
// null, and the project state is settled last. An empty dataFolder selects the application's local
// data folder. The signal flow is null if the manager's object is not a CurveSimulation, since
// qobject_cast then fails. Dialogs go through m_runDialog, which runs exec by default.
ZorDeveloperWindow::ZorDeveloperWindow(Pxl::DCRUniversal *repository, Pxl::DbManager *database,
                                       PresetManager *presetManager, QWidget *managerWindow, QWidget *parent,
                                       const QString &dataFolder)
    : QMainWindow(parent),
      m_repository(repository),
      m_database(database),
      m_presetManager(presetManager),
      m_signalFlow(qobject_cast<Pxl::CurveSimulation *>(presetManager->signalFlow())),
      m_managerWindow(managerWindow),
      m_dataFolder(dataFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                        : dataFolder),
      m_runDialog([](QDialog *dialog) { return dialog->exec(); })
{
    setObjectName(QStringLiteral("developerWindow"));
    // Comes before the parts are made, because Qt can carry a type through a queued connection
    // only once it is registered.
    SignalFlow::registerMetaTypes();
    Pxa::DPreset *preset = presetManager->workingPreset();

    // 1. Parts.
    m_curveWriter = new Pxl::CurveWriter(m_signalFlow, this);
    // Made ahead of the preset overview, which takes it as an argument.
    m_projectManagement = new ProjectManagementUI(presetManager, this);
    m_outputRoutingBox = new QGroupBox(tr("Output Routing"), this);
    m_outputRoutingBox->setObjectName(QStringLiteral("outputRoutingBox"));
    m_channelEditor = new ZorChannelEditor(m_outputRoutingBox);
    m_mv7ExportBox = new ExportMv7GroupBox(presetManager, this);
    m_mv7ExportBox->setObjectName(QStringLiteral("mv7ExportBox"));
    m_projectBox = new QGroupBox(tr("Project"), this);
    m_projectBox->setObjectName(QStringLiteral("projectBox"));
    m_presetOverview =
        new PresetOverviewWidget(presetManager, database->projectSettings(), m_projectManagement, m_projectBox);
    m_presetStatus = new ResourceOverviewWidget(presetManager, this);
    m_presetStatus->setTitle(tr("Preset Status"));
    m_pageTabs = new QTabWidget(this);
    m_pageTabs->setObjectName(QStringLiteral("pageTabs"));
    m_leftColumn = new DeveloperWindowColumn(this);
    m_leftColumn->setObjectName(QStringLiteral("leftColumn"));
    // The plot group made next reads the selected input through this adapter, so it does not need
    // to know the window's type.
    m_selectedInput = new DeveloperWindowSelectedInput(this);
    m_plotGroup = new PlotGroup(m_signalFlow, database, m_selectedInput, this);
    m_plotGroup->setObjectName(QStringLiteral("plotGroup"));
    // Not part of any layout; resizeEvent keeps it as large as the window.
    m_glassOverlay = new ZorDevGlassOverlay(this);
    m_demoDeviceEditor = new DemoDeviceEditorDialog(database->demoDevices(), database->projectSettings(), this);
    m_demoDeviceEditor->setObjectName(QStringLiteral("demoDeviceEditor"));
    m_signalFlowWindow = new SignalFlowWindow(m_signalFlow, preset, this);
    // These three actions are created here and only hung into the menus by buildMenus.
    m_saveAction = new QAction(tr("Save Project"), this);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_flashAction = new QAction(tr("Flash Project to (non-USB) DSP-module..."), this);
    m_flashAction->setObjectName(QStringLiteral("flashAction"));
    m_exportBinaryAction = new QAction(tr("Export Project to Binary..."), this);
    m_exportBinaryAction->setObjectName(QStringLiteral("exportBinaryAction"));

    // 2. Stored presets that need a repair: the working preset shows the
    // repaired row, and the project counts as changed (below, once its
    // stored state is restored).
    Pxl::PresetRepairReport startRepairs;
    // Runs before the channel editor and the pages receive the preset, so they fill themselves
    // from repaired data. The report is used twice: for the message now, and at the end to mark
    // the project as changed.
    presetManager->repairStoredPresets(&startRepairs);
    if (!startRepairs.isEmpty())
        ProjectManagementUI::reportRepairs(this, QMessageBox::Information, tr("Presets Were Adapted"),
                                           tr("Some of the Presets in the current working Project were repaired:"),
                                           startRepairs);

    // 3. Layout, with the window's own style sheet over the application's.
    setStyleSheet(PxaGui::WindowStyleSheets::designerWindow());
    auto *central = new QWidget(this);
    m_mainLayout = new QHBoxLayout(central);
    auto *projectLayout = new QVBoxLayout(m_projectBox);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    projectLayout->addWidget(m_presetOverview);
    auto *routingLayout = new QVBoxLayout(m_outputRoutingBox);
    routingLayout->addWidget(m_channelEditor);
    m_channelEditor->setPreset(preset);
    auto *leftLayout = new QVBoxLayout(m_leftColumn);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The project box alone has a stretch factor, so spare height goes to the preset list and the
    // boxes below keep their own height.
    leftLayout->addWidget(m_projectBox, 1);
    leftLayout->addWidget(m_outputRoutingBox);
    leftLayout->addWidget(m_mv7ExportBox);
    leftLayout->addWidget(m_presetStatus);
    // The column's height goes first from the preset list's rows (down to
    // the list's own minimum), so that it scrolls only where its fields
    // would be squeezed otherwise.
    m_presetOverview->setMinimumSize(0, 0);
    // Leaves 10 unscaled pixels for the project box around it: with px(210) at 210 the overview is
    // 200 wide.
    m_presetOverview->setFixedWidth(px(210) - 10);
    m_outputRoutingBox->setFixedWidth(px(210));
    m_mv7ExportBox->setFixedWidth(px(210));
    m_projectBox->setMaximumWidth(px(210));
    m_presetStatus->setMaximumWidth(px(210));
    m_leftColumn->setMaximumWidth(px(210));
    // Where the window is lower than the column's boxes ask for (a laptop
    // screen at 125 %, with the output routing shown), the column scrolls
    // instead of squeezing its fields to a few pixels; its scroll bar takes
    // room beside it only while it shows.
    m_leftColumnScroll = new QScrollArea(this);
    m_leftColumnScroll->setObjectName(QStringLiteral("leftColumnScroll"));
    m_leftColumnScroll->setFrameShape(QFrame::NoFrame);
    m_leftColumnScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content grow with the viewport. Without it the column would stay at its size hint
    // and the project box could not use spare height.
    m_leftColumnScroll->setWidgetResizable(true);
    auto *leftColumnFrame = new QWidget(m_leftColumnScroll);
    auto *leftFrameLayout = new QVBoxLayout(leftColumnFrame);
    leftFrameLayout->setContentsMargins(0, 0, 0, 0);
    leftFrameLayout->addWidget(m_leftColumn);
    m_leftColumnScroll->setWidget(leftColumnFrame);
    m_leftColumnScroll->setFixedWidth(px(210));
    // A maximum above 0 means that the column does not fit and the bar shows. The area is then
    // widened by the bar, so the column keeps its px(210): with 210 and a bar of 17 it becomes
    // 227, and it returns to 210 once everything fits.
    connect(m_leftColumnScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        const int bar = maximum > 0 ? m_leftColumnScroll->verticalScrollBar()->sizeHint().width() : 0;
        m_leftColumnScroll->setFixedWidth(px(210) + bar);
    });
    m_pageTabs->setFixedWidth(px(410));
    // Narrower tabs than the style's, so that the five page titles fit the
    // fixed width without scroll buttons.
    m_pageTabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: %1px %2px; }").arg(px(4)).arg(px(5)));
    m_mainLayout->addWidget(m_leftColumnScroll);
    m_mainLayout->addWidget(m_pageTabs);
    m_mainLayout->addWidget(m_plotGroup);
    setCentralWidget(central);

    // 4. Pages.
    m_pages = createConfigurationPages(presetManager, this);
    m_limiterPage = m_pages.page(DesignerConfigurationPages::LimiterTab);
    // Only these two pages have an input choice that the plots follow. The signal does not say
    // which page sent it; currentlySelectedInput looks at the tab in front.
    for (int tab : {int(DesignerConfigurationPages::CrossoverTab), int(DesignerConfigurationPages::EqTab)})
        m_pages.onCurrentInputChanged(tab, this, [this] { emit currentlySelectedInputChanged(); });
    // The tab index is used elsewhere as a DesignerConfigurationPages value, in setTabEnabled as
    // well as in m_pages.page. The pages must therefore be added in the order of that enumeration.
    for (AbstractConfigurationWidget *page : qAsConst(m_pages.pages)) {
        // Into the tabs first, then filled: a filled page moved into the tabs
        // would have all its widgets restyled for the move.
        m_pageTabs->addTab(page, page->pageTitle());
        page->setupPage();
        connect(page, &AbstractConfigurationWidget::currentOutputTabChanged, this, &ZorDeveloperWindow::syncComponent);
    }
    // The EQ page is matched to the signal flow by its input, not by its output, so a change of
    // input has to sync as well.
    m_pages.onCurrentInputChanged(DesignerConfigurationPages::EqTab, this, [this] { syncComponent(); });

    // 5. Menus.
    m_saveAction->setEnabled(false);
    // Needs the parts and the project management, and has to run before the connections and
    // updates below, whose slots switch the menu actions.
    buildMenus();

    // 6. Connections.
    connect(m_projectManagement, &ProjectManagementUI::projectStateChanged, this, &ZorDeveloperWindow::updateTitle);
    connect(presetManager, &PresetManager::projectLoaded, m_plotGroup, &PlotGroup::reloadSettings);
    // The overlay works in pairs of signals: the first of a pair shows it with its text, and the
    // second takes it away again.
    connect(presetManager, &PresetManager::savingPreset, m_glassOverlay, &ZorDevGlassOverlay::showComputingFir);
    connect(presetManager, &PresetManager::finishedSavingPreset, m_glassOverlay, &ZorDevGlassOverlay::hideBusy);
    connect(presetManager, &PresetManager::downloadingPreset, m_glassOverlay, &ZorDevGlassOverlay::showDownloading);
    connect(presetManager, &PresetManager::finishedDownloadingPreset, m_glassOverlay, &ZorDevGlassOverlay::hideBusy);
    connect(presetManager, &PresetManager::deviceTypeChanged, this, &ZorDeveloperWindow::updateUiStructure);
    connect(presetManager, &PresetManager::deviceTypeChanged, this, &ZorDeveloperWindow::updateVirtualOutputActions);
    // The address matters beside the device type, because whether the preset belongs to the
    // project's own list decides which pages can be used.
    connect(presetManager, &PresetManager::workingPresetAddrChanged, this, &ZorDeveloperWindow::updateUiStructure);
    // The edits stay in the working preset; the user must know that the
    // project does not hold them. Shown after the write has ended.
    connect(
        presetManager, &PresetManager::workingPresetWriteFailed, this,
        [this](const QString &message) { PxaGui::Prompter::critical(this, tr("Preset Not Saved"), message); },
        Qt::QueuedConnection);
    connect(m_curveWriter, &Pxl::CurveWriter::savingCurves, m_glassOverlay, &ZorDevGlassOverlay::showComputingFir);
    connect(m_curveWriter, &Pxl::CurveWriter::finishedSavingCurves, m_glassOverlay, &ZorDevGlassOverlay::hideBusy);
    // This connection leads from the signal flow to the tabs, the next one back again. QTabWidget
    // emits currentChanged only when the index really changes, so selecting the tab already in
    // front does not start another round.
    connect(m_signalFlowWindow, &SignalFlowWindow::activeComponentChanged, this,
            &ZorDeveloperWindow::selectComponentTab);
    connect(m_pageTabs, &QTabWidget::currentChanged, this, &ZorDeveloperWindow::syncComponent);
    connect(m_pageTabs, &QTabWidget::currentChanged, this, &ZorDeveloperWindow::currentlySelectedInputChanged);
    // Of the project settings only the model id has a say in whether the DDD export is offered.
    connect(database->projectSettings(), &Pxl::ProjectSettings::somethingChanged, this, [this](const QString &column) {
        if (column == QLatin1String("model_id"))
            updateDddExportAction();
    });
    // The usage is computed from the preset list as well as from the working preset, so a reset
    // list needs new figures even when the preset did not change.
    connect(presetManager->presetList(), &QAbstractItemModel::modelReset, m_presetStatus,
            &ResourceOverviewWidget::updateValues);
    connect(preset, &Pxa::DPreset::valueChanged, this, &ZorDeveloperWindow::onPresetValueChanged);
    // Outputs are direct children of the device root, so changes deeper in the tree cannot alter
    // their number.
    connect(preset, &Pxa::DPreset::structureChanged, this, [this](const Pxa::TIAddr &parentAddress) {
        if (parentAddress == Pxa::TIAddr::deviceRoot())
            updateVirtualOutputActions();
    });
    connect(preset, &Pxa::DPreset::presetChanged, this, &ZorDeveloperWindow::updateVirtualOutputActions);

    // 7. State.
    updateVirtualOutputActions();
    updateTitle();
    // On a screen smaller than the wanted minimum the limit shrinks with it: with 1024 x 690
    // wanted and 1000 x 600 available, the minimum becomes 1000 x 600.
    setMinimumSize(QSize(px(1024), px(690)).boundedTo(PxaGui::availableWindowSize(this)));
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint);
    setAcceptDrops(true);
    // Room for the three columns with response plots wide enough to read
    // their frequency axes, as far as the screen has room.
    PxaGui::resizeWithinScreen(this, QSize(px(DefaultWidth), px(DefaultHeight)));
    updateUiStructure();
    // What the window's parts adjusted while they were made (the first device
    // type of a new project, the vendor of a type without models) is no edit
    // of the user: the stored state decides.
    m_projectManagement->setProjectState(QString(), false);
    // ProjectManagementUI writes its state to the settings only after this call, so the reset
    // above cannot overwrite the stored file name and dirty flag.
    m_projectManagement->restoreSettings();
    // Has to follow the restoring, which would otherwise replace the mark with the stored flag.
    // The repaired presets differ from the saved file, so the user should be asked to save them.
    if (!startRepairs.isEmpty())
        m_projectManagement->smudgeProject();
    syncComponent();
    // Saves while the event loop is ending and the window's parts still exist.
    connect(qApp, &QCoreApplication::aboutToQuit, m_projectManagement, &ProjectManagementUI::saveSettings);

    // 8. The start is complete once the first curves are.
    if (m_plotGroup->allShownCurvesComplete()) {
        qCInfo(lcDeveloperWindow) << "Designer startup complete";
        markStartupComplete();
    } else {
        qCInfo(lcDeveloperWindow) << "Designer startup incomplete, waiting for curves...";
        // Later computations emit the same signal, so the connection removes itself after the
        // first one. It is kept in a member because the lambda must reach the connection that is
        // only being made here.
        m_startupConnection = connect(m_plotGroup, &PlotGroup::curveComputationCompleted, this, [this] {
            qCInfo(lcDeveloperWindow) << "Curves completed, marking Designer startup finished.";
            markStartupComplete();
            disconnect(m_startupConnection);
        });
    }
}

ZorDeveloperWindow::~ZorDeveloperWindow() = default;

// Lies in the same data folder as the rescue points, so a dataFolder given to the constructor
// moves both together.
QString ZorDeveloperWindow::startupMarkerPath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("STARTUPdev"));
}

QString ZorDeveloperWindow::rescueFolder() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("rescue"));
}

void ZorDeveloperWindow::markStartupComplete()
{
    // The result is ignored on purpose of the flow: if no marker exists, remove just returns false
    // and nothing else happens.
    QFile::remove(startupMarkerPath());
}

// Judges the name alone, not whether the file exists. Case does not matter and only the last
// suffix counts: "a.b.ZORP" passes, "a.zorp.bak" does not.
bool ZorDeveloperWindow::isDesignerProjectFile(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == ProjectManagementUI::projectSuffix();
}

void ZorDeveloperWindow::openProjectFile(const QString &path)
{
    m_projectManagement->openProjectFile(path);
}

// The lambda drops the checked flag that triggered sends, so member needs no parameter. The
// receiver is the connection's context: Qt ends the connection when it is destroyed, and member is
// not called after that.
QAction *ZorDeveloperWindow::addMenuAction(QMenu *menu, const QIcon &icon, const QString &text, QObject *receiver,
                                           const std::function<void()> &member, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(icon, text);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, receiver, [member] { member(); });
    return action;
}

// ---------------------------------------------------------------------------
// Menus

void ZorDeveloperWindow::buildMenus()
{
    // A local copy of the pointer, so that the lambdas can capture it by value. The object is also
    // their receiver, which keeps them from running after its end.
    ProjectManagementUI *pm = m_projectManagement;
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    addMenuAction(m_fileMenu, QIcon(QStringLiteral("://resources/mono/paper32.png")), tr("New Project"), pm,
                  [pm] { pm->newProject(); }, QKeySequence::New)
        ->setObjectName(QStringLiteral("newProjectAction"));
    addMenuAction(m_fileMenu, QIcon(QStringLiteral("://resources/mono/folder32.png")), tr("Open Project..."), pm,
                  [pm] { pm->openProject(); }, QKeySequence::Open)
        ->setObjectName(QStringLiteral("openProjectAction"));
    // Adding an existing QMenu does not pass on its ownership; the project management still has to
    // keep it alive.
    m_fileMenu->addMenu(pm->recentProjectsMenu());
    addMenuAction(m_fileMenu, QIcon(), tr("Import Presets from Project..."), pm, [pm] { pm->importPresets(); },
                  QKeySequence(QStringLiteral("Ctrl+I")))
        ->setObjectName(QStringLiteral("importPresetsAction"));
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, pm, &ProjectManagementUI::saveProject);
    m_fileMenu->addAction(m_saveAction);
    addMenuAction(m_fileMenu, QIcon(), tr("Save Project as..."), pm, [pm] { pm->saveProjectAs(); },
                  QKeySequence::SaveAs)
        ->setObjectName(QStringLiteral("saveProjectAsAction"));
    m_exportDddAction = addMenuAction(m_fileMenu, QIcon(QStringLiteral("://resources/mono/bag32.png")),
                                      tr("Export DDD for Dispatch..."), pm, [pm] { pm->exportDdd(); });
    m_exportDddAction->setObjectName(QStringLiteral("exportDddAction"));
    m_fileMenu->addSeparator();
    addMenuAction(m_fileMenu, QIcon(), tr("Restore/Manage Rescue Points..."), this, [this] { openRescuePoints(); })
        ->setObjectName(QStringLiteral("rescuePointsAction"));

    m_deviceMenu = menuBar()->addMenu(tr("&Device"));
    m_deviceMenu->setObjectName(QStringLiteral("deviceMenu"));
    addMenuAction(m_deviceMenu, QIcon(), tr("Device Parameters..."), this, [this] {
        // The device type's defaults go in first, so the dialog does not open ahead of them.
        m_presetManager->applyDeviceTypeDefaults();
        m_demoDeviceEditor->open();
    })->setObjectName(QStringLiteral("deviceParametersAction"));
    m_deviceMenu->addSeparator();
    m_deviceMenu->addAction(m_flashAction);
    connect(m_flashAction, &QAction::triggered, this, &ZorDeveloperWindow::flashProject);

    m_viewMenu = menuBar()->addMenu(tr("&View"));
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    // The lambda reads the action through the window when it is triggered. The member is assigned
    // only after addMenuAction returns, so capturing its value here would catch it too early.
    m_projectViewAction = addMenuAction(m_viewMenu, QIcon(), tr("Project View"), this, [this] {
        m_leftColumnScroll->setVisible(m_projectViewAction->isChecked());
    }, QKeySequence(QStringLiteral("Alt+0")));
    // Hiding the pages or the plots changes the width that the window needs, hence the extra call
    // that the project view does without.
    m_presetEditorViewAction = addMenuAction(m_viewMenu, QIcon(), tr("Preset Editor View"), this, [this] {
        m_pageTabs->setVisible(m_presetEditorViewAction->isChecked());
        adjustWindowSize();
    }, QKeySequence(QStringLiteral("Alt+1")));
    m_plotViewAction = addMenuAction(m_viewMenu, QIcon(), tr("Plot View"), this, [this] {
        m_plotGroup->setVisible(m_plotViewAction->isChecked());
        adjustWindowSize();
    }, QKeySequence(QStringLiteral("Alt+2")));
    // setChecked emits toggled but not triggered, so checking the actions here does not run their
    // handlers while the window is still being built.
    for (QAction *action : {m_projectViewAction, m_presetEditorViewAction, m_plotViewAction}) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    m_projectViewAction->setObjectName(QStringLiteral("projectViewAction"));
    m_presetEditorViewAction->setObjectName(QStringLiteral("presetEditorViewAction"));
    m_plotViewAction->setObjectName(QStringLiteral("plotViewAction"));
    m_viewMenu->addSeparator();
    m_signalFlowAction = addMenuAction(m_viewMenu, QIcon(), tr("Signal Flow"), this, [this] {
        if (m_signalFlowAction->isChecked())
            m_signalFlowWindow->showNormal();
        else
            m_signalFlowWindow->close();
    }, QKeySequence(QStringLiteral("Alt+4")));
    m_signalFlowAction->setObjectName(QStringLiteral("signalFlowAction"));
    m_signalFlowAction->setCheckable(true);
    m_signalFlowAction->setChecked(false);
    // Closing the signal-flow window by its own frame unchecks the action too. As the handler
    // listens to triggered, this does not loop back into showing or closing the window.
    connect(m_signalFlowWindow, &SignalFlowWindow::visibilityChanged, m_signalFlowAction, &QAction::setChecked);
    m_viewMenu->addSeparator();
    // The title is read once, while the menu is built; a later change of the manager window's
    // title does not reach this entry.
    const QString managerTitle = m_managerWindow ? m_managerWindow->windowTitle() : QCoreApplication::applicationName();
    addMenuAction(m_viewMenu, QIcon(), tr("Show %1").arg(managerTitle), this, [this] {
        if (m_managerWindow)
            PxaGui::bringToFront(m_managerWindow);
    })->setObjectName(QStringLiteral("showManagerAction"));

    m_presetMenu = menuBar()->addMenu(tr("&Preset"));
    m_presetMenu->setObjectName(QStringLiteral("presetMenu"));
    const QIcon plus(QStringLiteral("://resources/mono/plus32.png"));
    const QIcon remove(QStringLiteral(":/pxa_icons/remove_icon"));
    // "Above" and "below" travel as a flag: true works on the end of the output list, false on its
    // start.
    m_addAboveAction = addMenuAction(m_presetMenu, plus, tr("Add virtual output above"), this,
                                     [this] { addVirtualOutput(true); });
    m_addBelowAction = addMenuAction(m_presetMenu, plus, tr("Add virtual output below"), this,
                                     [this] { addVirtualOutput(false); });
    m_removeAboveAction = addMenuAction(m_presetMenu, remove, tr("Remove virtual output above"), this,
                                        [this] { removeVirtualOutput(true); });
    m_removeBelowAction = addMenuAction(m_presetMenu, remove, tr("Remove virtual output below"), this,
                                        [this] { removeVirtualOutput(false); });
    m_addAboveAction->setObjectName(QStringLiteral("addAboveAction"));
    m_addBelowAction->setObjectName(QStringLiteral("addBelowAction"));
    m_removeAboveAction->setObjectName(QStringLiteral("removeAboveAction"));
    m_removeBelowAction->setObjectName(QStringLiteral("removeBelowAction"));

    m_developerMenu = menuBar()->addMenu(tr("&Developer"));
    m_developerMenu->setObjectName(QStringLiteral("developerMenu"));
    addMenuAction(m_developerMenu, QIcon(), tr("Export Curves as spks..."), this, [this] { exportCurves(); })
        ->setObjectName(QStringLiteral("exportCurvesAction"));
    m_developerMenu->addSeparator();
    m_developerMenu->addAction(m_exportBinaryAction);
    connect(m_exportBinaryAction, &QAction::triggered, this, &ZorDeveloperWindow::exportProjectToBinary);
    addMenuAction(m_developerMenu, QIcon(), tr("Export current Preset to binary..."), this,
                  [this] { exportPresetBinary(); })
        ->setObjectName(QStringLiteral("exportPresetBinaryAction"));
    addMenuAction(m_developerMenu, QIcon(), tr("Export current Preset to xml..."), this,
                  [this] { exportPresetXml(); })
        ->setObjectName(QStringLiteral("exportPresetXmlAction"));
}

// ---------------------------------------------------------------------------
// State

void ZorDeveloperWindow::updateTitle()
{
    // For a project "Hall" with unsaved changes this gives "Hall* - App Designer", where App is
    // the application's name; without a project name only the last part remains.
    QString title = tr("%1 Designer").arg(QCoreApplication::applicationName());
    const QString name = m_projectManagement->projectName();
    // Both values go into one arg call, which replaces them in a single pass. Chained calls would
    // take a "%1" inside a project name for another placeholder.
    if (!name.isEmpty())
        title = (m_projectManagement->projectDirty() ? QStringLiteral("%1* - %2") : QStringLiteral("%1 - %2"))
                    .arg(name, title);
    setWindowTitle(title);
    // Without a name there is no file to write to, so only Save As remains. The dirty flag does
    // not matter here.
    m_saveAction->setEnabled(!name.isEmpty());
}

// Derives from the device type and the preset's address what can be used, then applies the View
// menu's choices again. It changes no data and can be called repeatedly.
void ZorDeveloperWindow::updateUiStructure()
{
    const int type = m_presetManager->deviceTypeId();
    // The log shows the type in hexadecimal while the code compares decimal numbers: type 134
    // appears as 0x86.
    qCDebug(lcDeveloperWindow).noquote() << "Updating UI structure... Current device type is:"
                                         << QStringLiteral("0x%1").arg(type, 0, 16);
    // A null first part of the address stands for the project's own list. For other presets the
    // basic and crossover pages are switched off, along with their signal-flow components.
    const bool ownList = m_presetManager->workingPresetAddr().first == nullptr;
    // Both types lose the input page, flashing, the binary export and the master room EQ
    // component. They differ on the EQ page: 134 loses it, 176 keeps it.
    const bool lockedType = type == 134 || type == 176;
    m_pageTabs->setTabEnabled(DesignerConfigurationPages::InputTab, !lockedType);
    m_pageTabs->setTabEnabled(DesignerConfigurationPages::EqTab, type != 134);
    m_pageTabs->setTabEnabled(DesignerConfigurationPages::BasicTab, ownList);
    m_pageTabs->setTabEnabled(DesignerConfigurationPages::CrossoverTab, ownList);
    m_pageTabs->setTabEnabled(DesignerConfigurationPages::LimiterTab, true);
    m_mv7ExportBox->setVisible(type == 134);
    m_outputRoutingBox->setVisible(developerWindowIsType(type, {65, 135, 154}));
    m_flashAction->setVisible(true);
    m_flashAction->setEnabled(!lockedType);
    m_exportBinaryAction->setEnabled(!lockedType);
    updateDddExportAction();
    using SignalFlow::ComponentId;
    m_signalFlowWindow->setComponentTypeEnabled(ComponentId::Speaker, ownList);
    m_signalFlowWindow->setComponentTypeEnabled(ComponentId::ChannelEq, ownList);
    m_signalFlowWindow->setComponentTypeEnabled(ComponentId::Crossover, ownList);
    m_signalFlowWindow->setComponentTypeEnabled(ComponentId::MasterRoomEq, !lockedType);
    m_signalFlowWindow->setComponentTypeEnabled(ComponentId::Limiter, true);
    // The checked state of the View actions is the source of truth for the three areas, so an area
    // the user has hidden stays hidden when the structure changes.
    m_leftColumnScroll->setVisible(m_projectViewAction->isChecked());
    m_pageTabs->setVisible(m_presetEditorViewAction->isChecked());
    m_plotGroup->setVisible(m_plotViewAction->isChecked());
    m_projectBox->show();
    // Comes last because it reads the visibility set just above.
    adjustWindowSize();
}

// Types 134 and 64 never offer the export. For other types it depends on the model id, and 0xffff
// keeps it off. Both inputs can change separately, so updateUiStructure and the settings' signal
// each call this.
void ZorDeveloperWindow::updateDddExportAction()
{
    const int type = m_presetManager->deviceTypeId();
    if (type == 134 || type == 64) {
        m_exportDddAction->setEnabled(false);
        return;
    }
    const Pxl::ProjectSettings *settings = m_database->projectSettings();
    m_exportDddAction->setEnabled(settings && settings->modelId() != 0xffff);
}

// Decides which ends of the output list can grow or shrink. It needs a fresh look after a change
// of the address, the preset type, the number of outputs or a "virtual" flag.
void ZorDeveloperWindow::updateVirtualOutputActions()
{
    const QList<QAction *> actions{m_addAboveAction, m_addBelowAction, m_removeAboveAction, m_removeBelowAction};
    const Pxa::DPreset *preset = m_presetManager->workingPreset();
    if (m_presetManager->workingPresetAddr().first != nullptr || preset->presetTypeId() != 6500) {
        for (QAction *action : actions)
            action->setEnabled(false);
    } else {
        const int outputs = preset->childCount(Pxa::TIAddr::deviceRoot(), QStringLiteral("output"));
        // Adding is allowed up to five outputs, so the sixth is the last one: with 5 the action is
        // on, and after adding it goes off.
        m_addAboveAction->setEnabled(outputs <= 5);
        m_addBelowAction->setEnabled(outputs <= 5);
        // Removing "above" takes the last output, so it needs a virtual one at the end of the
        // list; "below" takes the first and needs one at the start. A virtual output between real
        // ones cannot be removed here.
        m_removeAboveAction->setEnabled(Pxl::trailingVirtualOutputCount(*preset) > 0);
        m_removeBelowAction->setEnabled(Pxl::leadingVirtualOutputCount(*preset) > 0);
    }
    // Runs for disabled actions too, since the plot headers describe the outputs in either case.
    m_plotGroup->updateOutputHeaders();
}

// A "virtual" flag changes what can be removed, and that update refreshes the headers itself;
// "mute" only needs the headers. Other values have no effect on either.
void ZorDeveloperWindow::onPresetValueChanged(const Pxa::TIAddr &address)
{
    const QString tag = address.lastTag();
    if (tag == QLatin1String("virtual"))
        updateVirtualOutputActions();
    else if (tag == QLatin1String("mute"))
        m_plotGroup->updateOutputHeaders();
}

// Chooses the window's limits from what is shown. With plots the width is free above a minimum;
// without them it is fixed, as nothing left in the window could use more room.
void ZorDeveloperWindow::adjustWindowSize()
{
    // isVisibleTo asks whether the widget would show if the window did. isVisible would be false
    // during construction, when the window itself is not yet shown.
    if (m_plotGroup->isVisibleTo(this)) {
        // Lifts the maximum that setFixedWidth left behind; without this the window would stay
        // narrow after the plots return.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setMinimumSize(QSize(px(1024), px(690)).boundedTo(PxaGui::availableWindowSize(this)));
        return;
    }
    const bool tabs = m_pageTabs->isVisibleTo(this);
    setMinimumSize(0, 0);
    // Fixed at px(640) with the pages and px(220) with the project column alone. The height is
    // only limited from below, so the user can still make the window taller.
    setFixedWidth(tabs ? px(640) : px(220));
    setMinimumHeight(tabs ? px(690) : px(400));
}

// ---------------------------------------------------------------------------
// Pages and the signal-flow window

int ZorDeveloperWindow::currentlySelectedInput() const
{
    // Only the crossover and EQ pages have a current input. On the other pages the answer is -1,
    // which is no valid index.
    const int tab = m_pageTabs->currentIndex();
    if (tab == DesignerConfigurationPages::CrossoverTab || tab == DesignerConfigurationPages::EqTab)
        return m_pages.currentInput(tab);
    return -1;
}

// Carries the page in front over to the signal-flow window. The component's index is the page's
// current output, except on the EQ page, where it is the input, and on the input page, where it is
// a constant 0.
void ZorDeveloperWindow::syncComponent()
{
    using SignalFlow::ComponentId;
    const int tab = m_pageTabs->currentIndex();
    AbstractConfigurationWidget *page = m_pages.page(tab);
    switch (tab) {
    case DesignerConfigurationPages::InputTab:
        m_signalFlowWindow->setActiveComponent({ComponentId::Input, 0});
        break;
    case DesignerConfigurationPages::BasicTab:
        m_signalFlowWindow->setActiveComponent({ComponentId::Speaker, page->currentOutputIndex()});
        break;
    case DesignerConfigurationPages::CrossoverTab:
        m_signalFlowWindow->setActiveComponent({ComponentId::Crossover, page->currentOutputIndex()});
        break;
    case DesignerConfigurationPages::EqTab:
        m_signalFlowWindow->setActiveComponent(
            {ComponentId::MasterRoomEq, m_pages.currentInput(DesignerConfigurationPages::EqTab)});
        break;
    case DesignerConfigurationPages::LimiterTab:
        m_signalFlowWindow->setActiveComponent({ComponentId::Limiter, page->currentOutputIndex()});
        break;
    // Also reached when no tab is current, where QTabWidget reports -1; the page pointer is not
    // used then.
    default:
        break;
    }
}

// The way back from syncComponent: a component chosen in the signal flow brings its page to the
// front and selects the matching input or output.
void ZorDeveloperWindow::selectComponentTab(const SignalFlow::ComponentId &id)
{
    using SignalFlow::ComponentId;
    // Relies on the order of the ComponentId values: types outside MasterRoomEq to Speaker have no
    // page to go to and are ignored.
    if (id.type < ComponentId::MasterRoomEq || id.type > ComponentId::Speaker)
        return;
    if (id.type == ComponentId::MasterRoomEq) {
        m_pageTabs->setCurrentIndex(DesignerConfigurationPages::EqTab);
        m_pages.setCurrentInput(DesignerConfigurationPages::EqTab, id.index);
        return;
    }
    // The basic page serves as the fallback for types within the range that have no page of their
    // own named below.
    int tab = DesignerConfigurationPages::BasicTab;
    if (id.type == ComponentId::Crossover)
        tab = DesignerConfigurationPages::CrossoverTab;
    else if (id.type == ComponentId::Limiter)
        tab = DesignerConfigurationPages::LimiterTab;
    // The tab goes first and the output second. The sync started by the tab change still sees the
    // page's old output, and setting the output afterwards brings in the wanted one.
    m_pageTabs->setCurrentIndex(tab);
    m_pages.page(tab)->setCurrentOutputIndex(id.index);
}

// ---------------------------------------------------------------------------
// Virtual outputs

void ZorDeveloperWindow::addVirtualOutput(bool above)
{
    qCInfo(lcDeveloperWindow) << "add" << "virtual output" << (above ? "above" : "below") << "speaker.";
    Pxa::DPreset *preset = m_presetManager->workingPreset();
    // "Above" the speaker means the end of the output list, "below" its start, where the existing
    // outputs move up by one index.
    if (above)
        Pxl::appendVirtualOutput(*preset);
    else
        Pxl::prependVirtualOutput(*preset);
    // The outputs' inputs and the rules that span outputs follow, as when the
    // configuration pages add an output.
    Pxl::reapplyOutputRules(*preset);
    Pxl::reapplyPresetRules(*preset);
}

// Does not check that the output is virtual. It relies on updateVirtualOutputActions, which
// enables the actions only while there is a virtual output at the end in question; another caller
// would have to make that test itself.
void ZorDeveloperWindow::removeVirtualOutput(bool above)
{
    qCInfo(lcDeveloperWindow) << "remove" << "virtual output" << (above ? "above" : "below") << "speaker.";
    Pxa::DPreset *preset = m_presetManager->workingPreset();
    if (above)
        Pxl::removeLastOutput(*preset);
    else
        Pxl::removeFirstOutput(*preset);
    Pxl::reapplyOutputRules(*preset);
}

// ---------------------------------------------------------------------------
// Flashing and exports

int ZorDeveloperWindow::chooseHardwareVersion()
{
    // Returns 0 or 1 as the version to build for, or -1 when the user cancels. Types that are not
    // Zor amplifiers get 0 without a question.
    if (!Pxl::isZorAmpType(m_presetManager->deviceTypeId()))
        return 0;
    const Pxl::ProjectSettings *settings = m_database->projectSettings();
    // The required features can settle the answer. With 0x140 the bit 0x100 is set and the result
    // is 1 at once; with 0x0ff it is not, and the user is asked.
    if (settings && (settings->requiredHwFeatures() & 0x100u))
        return 1;
    ChoseHwVersionDialog dialog(this);
    if (m_runDialog(&dialog) != QDialog::Accepted)
        return -1;
    return dialog.isV4() ? 1 : 0;
}

void ZorDeveloperWindow::flashProject()
{
    const int version = chooseHardwareVersion();
    // A cancelled question ends here, before the flash box exists. Version 0 is a valid answer, so
    // the test must be for negative values.
    if (version < 0)
        return;
    FlashLogBox box(m_presetManager, version, this);
    m_runDialog(&box);
}

void ZorDeveloperWindow::exportProjectToBinary()
{
    QSettings settings;
    // Holds the full path of the last successful export, so the dialog proposes that file again;
    // the documents folder is used the first time.
    const QString last = settings.value(QStringLiteral("binaryPath"), developerWindowDocuments()).toString();
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, tr("Export Project to Binary"), last,
                                                           tr("Binary flash files (*.flash)"));
    if (path.isEmpty())
        return;
    // Asked only after a path was chosen. Cancelling either step leaves before anything is
    // written.
    const int version = chooseHardwareVersion();
    if (version < 0)
        return;
    // The outcome arrives through callbacks, and the window may be gone by then. The guarded
    // pointer turns null in that case instead of dangling.
    QPointer<ZorDeveloperWindow> self(this);
    m_presetManager->exportProjectToBinary(
        path, version,
        [path] {
            qCInfo(lcDeveloperWindow).noquote() << "Exported Project as" << path;
            // Stored only on success, so a path that failed is not proposed next time. A new
            // QSettings is made because the callback must not refer to the method's local one.
            QSettings().setValue(QStringLiteral("binaryPath"), path);
        },
        [self, path](const QString &reason) {
            qCWarning(lcDeveloperWindow).noquote() << "Failed to export project" << path << ":" << reason;
            PxaGui::Prompter::critical(
                self, tr("Error saving project"),
                tr("Sorry, but the selected project file \"%1\" could not be written: %2").arg(path, reason));
        });
}

void ZorDeveloperWindow::exportPresetBinary()
{
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, tr("Export preset as binary"),
                                                           QStringLiteral("zor-testfile.bin"), tr("bin-Presets (*.bin)"));
    QString error;
    // An empty path means that the user cancelled. The test comes first, so nothing is exported
    // then and no error is shown.
    if (!path.isEmpty() && !m_presetManager->exportPresetBinary(path, &error))
        PxaGui::Prompter::critical(this, tr("Error exporting preset"),
                                   tr("Sorry, but the preset could not be exported: %1").arg(error));
}

void ZorDeveloperWindow::exportPresetXml()
{
    // Always proposes the same file name; unlike the project and curve exports, the preset exports
    // store no last path.
    const QString path = PxaGui::getSaveFileNameWithSuffix(this, tr("Export preset as xml"),
                                                           QStringLiteral("zor-preset.xml"), tr("xml-Presets (*.xml)"));
    QString error;
    if (!path.isEmpty() && !m_presetManager->exportPresetXml(path, &error))
        PxaGui::Prompter::critical(this, tr("Error exporting preset"),
                                   tr("Sorry, but the preset could not be exported: %1").arg(error));
}

void ZorDeveloperWindow::exportCurves()
{
    QSettings settings;
    const QString last = settings.value(QStringLiteral("spkExportPath"), developerWindowDocuments()).toString();
    // Asks the prompter directly and without a filter, so no suffix is added to the name.
    const QString path =
        PxaGui::Prompter::instance().saveFileName(this, tr("Export Curves as spks"), last, QString(), nullptr);
    if (path.isEmpty())
        return;
    qCInfo(lcDeveloperWindow).noquote() << "Saving curves to" << path << "...";
    // Stores only the folder, and does so before the writing starts, so it is remembered even if
    // the export fails.
    settings.setValue(QStringLiteral("spkExportPath"), QFileInfo(path).absolutePath());
    QPointer<ZorDeveloperWindow> self(this);
    // The writer reports back through the two callbacks. Success needs only a log entry, because
    // finishedSavingCurves already takes the overlay away.
    m_curveWriter->saveCurves(
        path, [] { qCInfo(lcDeveloperWindow) << "Curve export successful."; },
        [self, path](const QString &reason) {
            qCWarning(lcDeveloperWindow).noquote() << "Curve export failed:" << reason;
            if (!self)
                return;
            // Takes the overlay away before the message, so that a failed export does not leave
            // the window covered. This touches a member, hence the test of the guarded pointer
            // above.
            self->m_glassOverlay->hideBusy();
            PxaGui::Prompter::critical(self, tr("Error exporting curves"),
                                       tr("Sorry, but the curves could not be exported to \"%1\": %2").arg(path, reason));
        });
}

// ---------------------------------------------------------------------------
// Rescue points

void ZorDeveloperWindow::openRescuePoints()
{
    // The helper outlives this statement inside the dialog's run, so it holds a guarded pointer
    // and does nothing once the project management is gone.
    QPointer<ProjectManagementUI> pm(m_projectManagement);
    // Passes true for forgetFileName, so the project is not tied to the rescue file as its own
    // file; a dropped project passes false instead.
    auto helper = std::make_unique<DesignerRescueHelper>(m_repository, [pm](const QString &path) {
        if (pm)
            pm->openProjectFile(path, true);
    });
    RestoreRescuePointDialog::run(this, rescueFolder(), QStringLiteral("sd"), std::move(helper),
                                  QIcon(QStringLiteral(":/pxa_icons/remove_icon")));
}

// ---------------------------------------------------------------------------
// Events

void ZorDeveloperWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The overlay lies over the whole window outside the layout, so nothing else would adapt its
    // size.
    m_glassOverlay->resize(size());
}

// Accepts exactly one local project file. Qt sends no drop for a drag that was not accepted here,
// so the cursor already tells the user that other data is refused.
void ZorDeveloperWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    const QList<QUrl> urls = data->urls();
    if (urls.size() == 1 && urls.first().isLocalFile() && isDesignerProjectFile(urls.first().toLocalFile()))
        event->acceptProposedAction();
}

// Makes the same tests as the drag before it opens anything. Missing data becomes an empty list,
// which fails the size test.
void ZorDeveloperWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    if (!isDesignerProjectFile(path))
        return;
    // Accepted before the opening starts: the drop counts as taken even if the file then cannot be
    // opened or the user declines.
    event->acceptProposedAction();
    qCInfo(lcDeveloperWindow).noquote() << "Dropped on Developer:" << path;
    // A path that names no readable file is told with its cause by the opening.
    m_projectManagement->openProjectFile(path, false);
}
