#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QSplitter>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <functional>

#include <qwt_plot_curve.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "common/containers/extendedbusyanimation.h"
#include "common/plots/curveplotcurve.h"
#include "common/rescue/rescuepointsmodel.h"
#include "common/views/rowwisehovertableview.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/routingobject.h"
#include "pxl/soundfield/simulationrig.h"
#include "pxl/definitions/definitionlibraries.h"
#include "pxl/acoustics/excitationspectra.h"
#include "pxa/acoustics/audiosystem.h"
#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxl/soundfield/simulation.h"
#include "support/pythonoracle.h"
#include "pxl/definitions/dsdid.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/listenerposition.h"
#include "scenario/venue/listenerareaplotitem.h"
#include "scenario/venue/splmappasses.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/listenerobject.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxa/dsp/bypassfilter.h"
#include "scenario/analysis/delayalignmentanalyser.h"
#include "scenario/analysis/delayalignmentcontrols.h"
#include "scenario/analysis/delayalignmentwidget.h"
#include "scenario/analysis/spectrum.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenarioautoeqsmodel.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/device/deviceeditor.h"
#include "scenario/editors/riggingplot.h"
#include "scenario/editors/routingeditor.h"
#include <QToolBox>
#include "scenario/venue/builderrornotice.h"
#include "scenario/venue/sideviewwidget.h"
#include "scenario/venue/topviewwidget.h"
#include "scenario/window/systemprojectmanagementui.h"
#include "scenario/window/zorsystemwindow.h"
#include "scenario/sync/orvsyncwidget.h"
#include "common/indicators/ledindicator.h"
#include "pxl/mapping/devicemapper.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/scenario/amplifier2object.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include <QComboBox>
#include <QStackedWidget>
#include "../../pxl/mapping/mappingrig.h"
#include "support/screenfitrow.h"
#include "support/screenroom.h"
#include "support/screenshots.h"
#include "support/labelfit.h"
#include "support/logcapture.h"
#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"
#include "scenario/venue/topviewplotcontrol.h"
#include "support/selectiongroup.h"
#include "support/widgettestmain.h"
#include "speakergrouprig.h"
#include "support/autosplayrig.h"
#include "systemwindowrig.h"
#include "venuerig.h"
#include "scenario/editors/objecteditorheader.h"
#include "scenario/venue/topviewmodes.h"
#include "scenario/venue/loudspeakerplotitem.h"

using SystemWindowRig::Rig;

namespace {

QStringList zswMenuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        texts << (action->isSeparator() ? QStringLiteral("-") : action->menu() ? action->menu()->title() + QStringLiteral(">") : action->text());
    }
    return texts;
}

QMenu *zswMenu(QMainWindow &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions()) {
        if (action->text() == title && action->menu())
            return action->menu();
    }
    return nullptr;
}

QStringList zswTabs(QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Runs the function once the next modal dialog is shown.
void zswWhenModal(std::function<void(QDialog *)> run)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, run] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        run(dialog);
    });
    timer->start();
}

// A drop as a user makes it: entering the window, then letting go.
void zswDrop(QWidget *window, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

QMimeData *zswUrls(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Shows the window at the size and waits until it is on screen.
bool zswShown(QWidget &window, const QSize &size)
{
    window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// A mute or solo button whose letter its style leaves no room for (the
// contents rect within padding and border): a description, else empty.
QString zswLetterCut(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int needed = button->fontMetrics().horizontalAdvance(button->text());
    if (contents.width() >= needed)
        return QString();
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4 px")
        .arg(button->objectName(), button->text())
        .arg(needed)
        .arg(contents.width());
}

// Where a loudspeaker system stands on the top view's canvas.
QPoint zswPixelOf(TopViewWidget *view, Pxl::LoudspeakerSystemObject *system)
{
    const QVector3D at = system->position();
    return VenueRig::canvasPoint(view, QPointF(double(at.x()), double(at.y())));
}


// A demo amplifier that the manager finds, running a stored preset named
// preset (its preset list shows the name).
Pxl::Amp2MockDevice *zswFoundAmp(MappingRig &rig, const QString &name, const QString &preset)
{
    auto *amp = static_cast<Pxl::Amp2MockDevice *>(rig.makeAmp2(name));
    std::unique_ptr<Pxa::DPreset> stored = rig.runningPreset();
    stored->setValue(Pxa::TIAddr{"device", "name"}, preset);
    amp->storePreset(Pxa::PresetInfoList::Index(0, true, 0), *stored);
    amp->recallStoredPreset(Pxa::PresetInfoList::Index(0, true, 0));
    rig.find(amp);
    return amp;
}

// The services of the rig's scenario with its found devices.
ScenarioWindowServices zswMappedServices(MappingRig &rig, Pxl::SystemConnectedDevicesModel *connected)
{
    ScenarioWindowServices s;
    s.scenario = rig.scenario.get();
    s.configuration = rig.configuration.get();
    s.connectedDevices = connected;
    s.managerTitle = QStringLiteral("KL Halcyra");
    return s;
}

// A new scenario over the demo definition, as the README's tour has it: the
// definition installed and the programme signals the manager hands the
// scenario tool (a new scenario plays pink noise). Its simulation's work is
// done when it goes.
class DemoScenario
{
public:
    explicit DemoScenario(Pxl::DCRUniversal *registry) : configuration(registry, folder.path(), folder.path())
    {
        Pxl::createDefinitionLibraries(configuration);
        configuration.setExcitationSpectra(
            std::make_shared<Pxl::ExcitationSpectra>(Pxl::ExcitationSpectra::resourceFolder()));
        if (configuration.speakerDefinitions()
            && configuration.speakerDefinitions()->importDsd(SimulationTest::demoDefinitionArchive(),
                                                             DsdId::Dsd(QStringLiteral("kv.demo"))))
            scenario = Pxl::ScenarioDbManager::openStateDatabase(configuration,
                                                                 folder.filePath(QStringLiteral("scenario")));
    }
    ~DemoScenario()
    {
        scenario.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    DemoScenario(const DemoScenario &) = delete;
    DemoScenario &operator=(const DemoScenario &) = delete;

    bool ok() const { return folder.isValid() && scenario && scenario->checkScenario() == Pxl::FileState::Ok; }
    ScenarioWindowServices services()
    {
        ScenarioWindowServices s;
        s.scenario = scenario.get();
        s.configuration = &configuration;
        s.managerTitle = QStringLiteral("KL Halcyra");
        return s;
    }

    QTemporaryDir folder;
    Pxl::ScenarioConfiguration configuration;
    Pxl::ScenarioDbManager::Handle scenario;
};

} // namespace

class TestZorSystemWindow : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase();

    void layoutAndMenus_data();
    void layoutAndMenus();
    void titleFollowsTheProjectState();
    void refusedValueIsShown();
    void refusedValueHoldsBackNoSave();
    void ctrlSSavesTheFieldBeingEdited();
    void dropsAreJudged_data();
    void dropsAreJudged();
    void droppedFilesGoWhereTheyBelong();
    void addingActions();
    void connectedDevicesAreChosenOnEachTrigger();
    void viewsFollowTheEditedObject();
    void presetLibraryTab();
    void analysisViewsInTheWindow();
    void buildErrorWhereTheSoundFieldWouldBe();
    void spectrumFollowsTheDeviceEditor();
    void rescuePoints();
    void loudspeakerEditorsInTheWindow();
    void syncStripOfTheShownDevice();
    void speakerGroupsInTheTopView();
    void selectionGroupGoesWithAnotherDevice();
    void selectorNamesTheShownDevice_data();
    void selectorNamesTheShownDevice();
    void defaultSizeFitsTheScreen_data();
    void defaultSizeFitsTheScreen();
    void everyTabFitsTheScreen_data();
    void everyTabFitsTheScreen();
    void userShowFitsTheScreen_data();
    void userShowFitsTheScreen();
    void mappedAmplifierFitsTheScreen_data();
    void mappedAmplifierFitsTheScreen();
    void deviceTabLeavesTheTopViewItsRoom_data();
    void deviceTabLeavesTheTopViewItsRoom();
    void defaultSizeShowsEveryTextWhole_data();
    void defaultSizeShowsEveryTextWhole();
    void opensWithoutFontWarnings();
    void tourShowsTheReadmesFigures();

private:
    ScenarioWindowServices services(Rig &rig) const
    {
        ScenarioWindowServices s;
        s.scenario = rig.scenario.get();
        s.configuration = rig.configuration.get();
        s.rescueFolder = rig.path(QStringLiteral("rescue"));
        s.managerTitle = QStringLiteral("KL Halcyra");
        return s;
    }
    ScenarioWindowServices services(HalcyraTest::AutoSplayRig &rig) const
    {
        ScenarioWindowServices s;
        s.scenario = rig.manager();
        s.managerTitle = QStringLiteral("KL Halcyra");
        return s;
    }

    // The top view's control strip lying beyond its canvas, described with
    // the shot's name.
    static QStringList controlsOutsideTheTopView(ZorSystemWindow &window, const QString &shot)
    {
        QStringList outside;
        QWidget *canvas = window.topView()->canvas();
        for (auto *control : canvas->findChildren<TopViewPlotControl *>()) {
            if (control->isVisible() && (control->geometry().left() < 0 || control->geometry().right() >= canvas->width()))
                outside << QStringLiteral("TopViewPlotControl spans %1..%2 px in a canvas of %3 px (%4)")
                               .arg(control->geometry().left())
                               .arg(control->geometry().right() + 1)
                               .arg(canvas->width())
                               .arg(shot);
        }
        return outside;
    }

    // The top view's x labels end a few pixels above the splitter handle
    // below the view: the handle's grip, under the middle of the plots,
    // never sits on a label. Measured in the window's drawing: the lowest
    // row of the axis that holds a light pixel.
    static QString xLabelsOnTheHandle(ZorSystemWindow &window, const QString &shot)
    {
        auto *splitter = window.findChild<QSplitter *>(QStringLiteral("rightSplitter"));
        QwtScaleWidget *axis = window.topView()->axisWidget(QwtPlot::xBottom);
        if (!splitter || splitter->count() < 2 || !axis || !axis->isVisible())
            return QString();
        const QImage image = window.grab().toImage();
        const QRect area(axis->mapTo(&window, QPoint(0, 0)), axis->size());
        int lowest = -1;
        for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
                if (image.pixelColor(x, y).lightness() > 128) {
                    lowest = y;
                    break;
                }
            }
        }
        const int handleTop = splitter->handle(1)->mapTo(&window, QPoint(0, 0)).y();
        const int gap = handleTop - lowest - 1;
        if (lowest < 0 || gap >= PxaGui::px(5))
            return QString();
        return QStringLiteral("top view's x labels end %1 px above the splitter handle (%2)").arg(gap).arg(shot);
    }

    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestZorSystemWindow::initTestCase()
{
    m_registry = SystemWindowRig::setUp(QStringLiteral("TestZorSystemWindow"), true);
}

void TestZorSystemWindow::layoutAndMenus_data()
{
    QTest::addColumn<bool>("developer");
    QTest::addColumn<bool>("withManagers");
    QTest::newRow("user") << false << true;
    QTest::newRow("developer") << true << true;
    QTest::newRow("without the definition manager") << false << false;
}

void TestZorSystemWindow::layoutAndMenus()
{
    QFETCH(bool, developer);
    QFETCH(bool, withManagers);
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ScenarioWindowServices s = services(rig);
    s.developer = developer;
    int managerShown = 0;
    s.showManager = [&managerShown] { ++managerShown; };
    if (withManagers) {
        s.installSpeakerDefinition = [](QWidget *) {};
        s.manageSpeakerDefinitions = [] {};
    }
    ZorSystemWindow window(s);
    QCOMPARE(window.windowTitle(), QStringLiteral("ORV"));
    QStringList tabs{"Scenario", "Audience", "Device"};
    if (developer)
        tabs << "Routing (DEV)";
    QCOMPARE(zswTabs(window.editorTabs()), tabs);
    QCOMPARE(window.routingEditor() != nullptr, developer);
    QCOMPARE(zswTabs(window.plotTabs()), (QStringList{"Side View", "Spectrum", "Delay Alignment"}));
    QVERIFY(!window.saveProjectAction()->isEnabled());
    QVERIFY(window.acceptDrops());
    QCOMPARE(window.size(), PxaGui::UiScaler::size(QSize(ZorSystemWindow::DefaultWidth, ZorSystemWindow::DefaultHeight)));

    QMenu *file = zswMenu(window, QStringLiteral("&File"));
    QVERIFY(file);
    QStringList expected{"New Project", "Open Project...", "Save Project", "Save Project as...", "Recent Projects>",
                         "-", "Restore/Manage Rescue Points...", "-", "Generate Report...",
                         "Export current Speaker to XGLC..."};
    if (withManagers)
        expected << "-" << "Install Speaker Definition..." << "Manage Speaker Definitions...";
    expected << "-" << "Scenario Properties";
    QCOMPARE(zswMenuTexts(file), expected);
    QCOMPARE(file->actions().at(0)->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(file->actions().at(2)->shortcut(), QKeySequence(QKeySequence::Save));
    QMenu *view = zswMenu(window, QStringLiteral("&View"));
    QVERIFY(view);
    QCOMPARE(zswMenuTexts(view), QStringList{"Open KL Halcyra"});
    view->actions().first()->trigger();
    QCOMPARE(managerShown, 1);
    QMenu *dev = zswMenu(window, QStringLiteral("&Developer"));
    QCOMPARE(dev != nullptr, developer);
    QCOMPARE(window.analyserAction() != nullptr, developer);
    if (dev) {
        QVERIFY(dev->menuAction()->isVisible());
        QCOMPARE(zswMenuTexts(dev),
                 (QStringList{"Export current DB Preset to binary...", "Export current DB Preset to xml...",
                              "View Limiter/Preset Details...", "-", "Show Delay Alignment Analyser"}));
        // The viewer opens window-modal and goes when it is closed.
        dev->actions().at(2)->trigger();
        auto *viewer = window.findChild<QDialog *>(QStringLiteral("PresetLimiterViewer"));
        QVERIFY(viewer);
        QCOMPARE(viewer->windowModality(), Qt::WindowModal);
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
        QPointer<QDialog> guarded(viewer);
        viewer->close();
        QTRY_VERIFY(!guarded);
    }

    window.findChild<QAction *>(QStringLiteral("scenarioPropertiesAction"))->trigger();
    QVERIFY(window.propertiesDialog()->isVisible());
    window.propertiesDialog()->hide();

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                      .replace(QLatin1Char(' '), QLatin1Char('_'))));
    // Closing only hides it.
    window.close();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.testAttribute(Qt::WA_DeleteOnClose));
}

void TestZorSystemWindow::titleFollowsTheProjectState()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ZorSystemWindow window(services(rig));
    QAction *save = window.saveProjectAction();
    QCOMPARE(window.windowTitle(), QStringLiteral("ORV"));
    rig.rename(QStringLiteral("Hall"));
    QCOMPARE(window.windowTitle(), QStringLiteral("(unsaved) - ORV"));
    QVERIFY(!save->isEnabled());
    rig.prompter->fileAnswer = rig.path(QStringLiteral("stage.hyp"));
    window.findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("stage - ORV"));
    QVERIFY(save->isEnabled());
    rig.rename(QStringLiteral("Hall 2"));
    QCOMPARE(window.windowTitle(), QStringLiteral("stage* - ORV"));
    save->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("stage - ORV"));
    QCOMPARE(Rig::storedName(rig.path(QStringLiteral("stage.hyp"))), QStringLiteral("Hall 2"));
    rig.rename(QStringLiteral("Hall 3"));
    rig.prompter->answers = {QMessageBox::Discard};
    window.findChild<QAction *>(QStringLiteral("newProjectAction"))->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("ORV"));
    QVERIFY(!save->isEnabled());
    // The saved file is the first recent project.
    QCOMPARE(window.projectManagement()->recentProjectsMenu()->actions().first()->text(),
             QStringLiteral("stage.hyp [%1]").arg(QFileInfo(rig.dir.path()).canonicalFilePath()));
}

// A value the scenario cannot store is refused, and the window says which.
void TestZorSystemWindow::refusedValueIsShown()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ZorSystemWindow window(services(rig));
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(rig.scenario->listenerObjectsModel());
    QVERIFY(listeners);
    const int id = listeners->addListenerObject(0);
    Pxl::ListenerObject *listener = listeners->listenerObjectAt(listeners->rowOfId(id));
    QVERIFY(listener);
    const QString text = QStringLiteral("The value of \"pos_x\" of \"%1\" was refused: inf is not a number")
                             .arg(listener->name());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    listener->setValue(QStringLiteral("pos_x"), std::numeric_limits<double>::infinity());
    QTRY_COMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(rig.prompter->boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(rig.prompter->boxes.first().title, QStringLiteral("Value Not Stored"));
    QCOMPARE(rig.prompter->boxes.first().text, text);
}

// A listener that does not exist, chosen for the auto-EQ: the database
// refuses it ("FOREIGN KEY constraint failed"). Its box is the one place that
// names it; Ctrl+S still saves what the database holds, the project keeps its
// file, and the auto-EQ shows the stored listener again. Later saves, Save
// and Save As, succeed without a box.
void TestZorSystemWindow::refusedValueHoldsBackNoSave()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ZorSystemWindow window(services(rig));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString file = rig.path(QStringLiteral("stage.hyp"));
    rig.prompter->fileAnswer = file;
    window.findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QCOMPARE(window.windowTitle(), QStringLiteral("stage - ORV"));
    Pxl::AbstractPersistentObject *autoEq = rig.scenario->autoEqsModel()->objectAt(0);
    QVERIFY(autoEq);
    const QVariant stored = autoEq->value(QStringLiteral("listener_object_id"));
    QVERIFY(stored.toInt() != 999);
    rig.rename(QStringLiteral("Hall"));
    QStringList logged;
    {
        // How many write attempts meet the refusal (a timed write-back, the
        // save's) is the write-back's affair; each is logged with the
        // database's reason.
        const LogCapture log;
        autoEq->setValue(QStringLiteral("listener_object_id"), 999);
        rig.prompter->boxes.clear();
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(rig.prompter->boxes.size(), 1);
        logged = log.lines();
    }
    const QStringList refusals = logged.filter(QStringLiteral("FOREIGN KEY constraint failed"));
    QVERIFY2(!refusals.isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
    for (const QString &line : refusals)
        QVERIFY2(line.startsWith(QStringLiteral("critical: DB transaction failed: UPDATE auto_eq SET ")), qPrintable(line));
    QCOMPARE(logged.filter(QStringLiteral("Saving without the refused values of")),
             QStringList{QStringLiteral("warning: Saving without the refused values of %1").arg(autoEq->name())});
    QCOMPARE(rig.prompter->boxes.first().title, QStringLiteral("Value Not Stored"));
    QVERIFY2(rig.prompter->boxes.first().text.startsWith(
                 QStringLiteral("The values of \"%1\" (auto_eq %2) could not be stored: ")
                     .arg(autoEq->name())
                     .arg(autoEq->id())),
             qPrintable(rig.prompter->boxes.first().text));
    QVERIFY(rig.prompter->boxes.first().text.contains(QStringLiteral("FOREIGN KEY constraint failed")));
    QCOMPARE(window.windowTitle(), QStringLiteral("stage - ORV"));
    QCOMPARE(Rig::storedName(file), QStringLiteral("Hall"));
    QCOMPARE(autoEq->value(QStringLiteral("listener_object_id")), stored);
    QCOMPARE(ScenarioFiles::shell(file, QStringLiteral("SELECT listener_object_id FROM auto_eq WHERE id = %1;")
                                            .arg(autoEq->id()))
                 .trimmed(),
             stored.toString());
    window.grab().save(screenshotPath(QStringLiteral("zorsystemwindow_saved_without_refused_value")));
    // The next saves name it no more.
    rig.rename(QStringLiteral("Hall 2"));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(Rig::storedName(file), QStringLiteral("Hall 2"));
    const QString copy = rig.path(QStringLiteral("stage copy.hyp"));
    rig.prompter->fileAnswer = copy;
    rig.rename(QStringLiteral("Hall 3"));
    window.findChild<QAction *>(QStringLiteral("saveProjectAsAction"))->trigger();
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("stage copy - ORV"));
    QCOMPARE(Rig::storedName(copy), QStringLiteral("Hall 3"));
    QCOMPARE(Rig::storedName(file), QStringLiteral("Hall 2"));
}

// The scenario editor's name field as the real editor binds it: written when
// the field is left. Ctrl+S while typing writes it first.
void TestZorSystemWindow::ctrlSSavesTheFieldBeingEdited()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ScenarioWindowParts parts = ScenarioWindowParts::placeholders();
    QLineEdit *nameEdit = nullptr;
    parts.scenarioEditor = [&rig, &nameEdit](const ScenarioWindowParts::Context &, QWidget *parent) {
        ScenarioWindowParts::Editor editor;
        editor.widget = new QWidget(parent);
        auto *layout = new QVBoxLayout(editor.widget);
        nameEdit = new QLineEdit(editor.widget);
        nameEdit->setObjectName(QStringLiteral("nameEdit"));
        layout->addWidget(nameEdit);
        QObject::connect(nameEdit, &QLineEdit::editingFinished, nameEdit,
                         [&rig, edit = nameEdit] { rig.rename(edit->text()); });
        return editor;
    };
    ZorSystemWindow window(services(rig), parts);
    rig.prompter->fileAnswer = rig.path(QStringLiteral("typed.hyp"));
    window.projectManagement()->saveProjectAs();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    nameEdit->setFocus();
    QTRY_VERIFY(nameEdit->hasFocus());
    QTest::keyClicks(nameEdit, QStringLiteral("Main Hall"));
    QTest::keyClick(nameEdit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Rig::storedName(rig.path(QStringLiteral("typed.hyp"))), QStringLiteral("Main Hall"));
    QCOMPARE(window.windowTitle(), QStringLiteral("typed - ORV"));
}

void TestZorSystemWindow::dropsAreJudged_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    const QUrl hyp = QUrl::fromLocalFile(QStringLiteral("/tmp/stage.hyp"));
    QTest::newRow("one hyp") << QList<QUrl>{hyp} << true;
    QTest::newRow("HYP") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/STAGE.HYP"))} << true;
    QTest::newRow("hysd") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/box.hysd"))} << true;
    QTest::newRow("two files") << QList<QUrl>{hyp, QUrl::fromLocalFile(QStringLiteral("/tmp/b.hyp"))} << false;
    QTest::newRow("web link") << QList<QUrl>{QUrl(QStringLiteral("https://example.com/stage.hyp"))} << false;
    QTest::newRow("txt") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))} << false;
    QTest::newRow("no urls") << QList<QUrl>{} << false;
}

void TestZorSystemWindow::dropsAreJudged()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ZorSystemWindow window(services(rig));
    std::unique_ptr<QMimeData> data(zswUrls(urls));
    if (urls.isEmpty())
        data->setText(QStringLiteral("stage.hyp"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(&window, &enter);
    const bool wasAccepted = enter.isAccepted();
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
    QCOMPARE(wasAccepted, accepted);
}

// A project is opened as the user's project (after the save question); a
// speaker definition goes to the definition manager's install.
void TestZorSystemWindow::droppedFilesGoWhereTheyBelong()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ScenarioWindowServices s = services(rig);
    QStringList installed;
    QWidget *installParent = nullptr;
    s.installSpeakerDefinitionFile = [&installed, &installParent](const QString &path, QWidget *parent) {
        installed << path;
        installParent = parent;
    };
    const QString project = rig.savedProject(QStringLiteral("Dropped.HYP"), QStringLiteral("Dropped Stage"));
    ZorSystemWindow window(s);
    rig.rename(QStringLiteral("Unsaved"));
    rig.prompter->answers = {QMessageBox::Discard};
    std::unique_ptr<QMimeData> data(zswUrls({QUrl::fromLocalFile(project)}));
    zswDrop(&window, data.get());
    QCOMPARE(rig.prompter->boxes.size(), 1);
    QCOMPARE(rig.prompter->boxes.first().title, QStringLiteral("Save current project?"));
    QCOMPARE(rig.name(), QStringLiteral("Dropped Stage"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Dropped - ORV"));
    QCOMPARE(window.projectManagement()->recentProjects().first(), QFileInfo(project).canonicalFilePath());

    const QString definition = rig.path(QStringLiteral("box.hysd"));
    data.reset(zswUrls({QUrl::fromLocalFile(definition)}));
    zswDrop(&window, data.get());
    QCOMPARE(installed, QStringList{definition});
    QCOMPARE(installParent, &window);
    QCOMPARE(rig.name(), QStringLiteral("Dropped Stage"));
}

void TestZorSystemWindow::addingActions()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ZorSystemWindow window(services(rig));
    QStringList deviceTexts;
    for (QAction *action : window.deviceActions())
        deviceTexts << action->text();
    QCOMPARE(deviceTexts, (QStringList{"... Connected Devices", "... Speaker System", "... DSP Amp"}));
    QStringList listenerTexts;
    for (QAction *action : window.listenerActions())
        listenerTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(listenerTexts,
             (QStringList{"... new Listener Position", "-", "... new Audience Area (Rectangular)",
                          "... new Audience Area (Trapezoidal)", "... new Audience Area (Right Trapezoidal)",
                          "... new Audience Area (Circular Sector)", "... new Audience Area (Annular Sector)", "-",
                          "... new Averaging Group"}));

    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(rig.scenario->listenerObjectsModel());
    QVERIFY(listeners);
    const QList<int> types{0, -1, 1, 2, 3, 4, 5, -1, 6};
    for (int i = 0; i < types.size(); ++i) {
        if (types.at(i) < 0)
            continue;
        const int before = listeners->rowCount();
        window.listenerActions().at(i)->trigger();
        QCOMPARE(listeners->rowCount(), before + 1);
        auto *object = qobject_cast<Pxl::ListenerObject *>(listeners->objectAt(before));
        QVERIFY(object);
        QCOMPARE(object->value(QStringLiteral("object_type")).toInt(), types.at(i));
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("(unsaved) - ORV"));

    Pxl::DevicesModel *devices = rig.scenario->devicesModel();
    const int before = devices->rowCount();
    window.deviceActions().at(2)->trigger();
    QCOMPARE(devices->rowCount(), before + 1);
    Pxl::DeviceObject *amp = devices->deviceObjectAt(before);
    QVERIFY(amp);
    QCOMPARE(amp->name(), QStringLiteral("My DSP Amp"));
    QVERIFY(rig.scenario->writePendingValues());
    QSqlQuery query(rig.scenario->database());
    QVERIFY(query.exec(QStringLiteral("SELECT d.category, p.device_type_id, p.model_id, p.vendor_id, "
                                      "ifnull(p.unique_id, 'none') FROM device d JOIN dsp p ON p.id = d.dsp_id "
                                      "WHERE d.name = 'My DSP Amp';")));
    QVERIFY(query.next());
    QCOMPARE(QStringList({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          query.value(3).toString(), query.value(4).toString()}),
             (QStringList{"4", "176", "1", "4", "none"}));

    window.deviceActions().at(1)->trigger();
    QVERIFY(window.addSpeakerSystemDialog()->isVisible());
    QCOMPARE(window.addSpeakerSystemDialog()->windowTitle(), QStringLiteral("Add Speaker System"));
    QVERIFY(!window.addSpeakerSystemDialog()->isModal());
}

// Each trigger offers exactly the devices that can be added now, in the one dialog.
void TestZorSystemWindow::connectedDevicesAreChosenOnEachTrigger()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QStandardItemModel found(4, 2);
    for (int row = 0; row < 4; ++row) {
        found.setItem(row, 0, new QStandardItem(QStringLiteral("Amp %1").arg(row)));
        found.setItem(row, 1, new QStandardItem(QStringLiteral("Ready")));
    }
    // Already part of the scenario: not enabled.
    found.item(1, 0)->setEnabled(false);
    ScenarioWindowParts parts = ScenarioWindowParts::placeholders();
    int made = 0;
    parts.addConnectedDevicesDialog = [&found, &made](const ScenarioWindowParts::Context &, QWidget *parent) {
        ++made;
        auto *dialog = new QDialog(parent);
        auto *table = new QTableView(dialog);
        table->setObjectName(QStringLiteral("devicesTable"));
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setModel(&found);
        return dialog;
    };
    ZorSystemWindow window(services(rig), parts);
    QCOMPARE(made, 1);
    QDialog *dialog = window.addConnectedDevicesDialog();
    auto *table = dialog->findChild<QTableView *>(QStringLiteral("devicesTable"));
    const auto selectedRows = [table] {
        QList<int> rows;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    window.deviceActions().at(0)->trigger();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(selectedRows(), (QList<int>{0, 2, 3}));
    // The user deselects one, a device is added meanwhile, another becomes addable.
    table->selectionModel()->select(found.index(0, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    found.item(2, 0)->setEnabled(false);
    found.item(1, 0)->setEnabled(true);
    window.deviceActions().at(0)->trigger();
    QCOMPARE(made, 1);
    QCOMPARE(selectedRows(), (QList<int>{0, 1, 3}));
    settleForScreenshot(dialog);
    SAVE_SCREENSHOT(dialog, QStringLiteral("zorsystemwindow_add_connected_devices"));
}

// A double click or pick in a view leads to the one editor of that kind; the
// views mark the object the current editor shows.
void TestZorSystemWindow::viewsFollowTheEditedObject()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(rig.scenario->listenerObjectsModel());
    const int areaId = listeners->addListenerObject(1);
    auto *area = qobject_cast<Pxl::ListenerObject *>(listeners->objectAt(listeners->rowOfId(areaId)));
    QVERIFY(area);
    ScenarioWindowParts parts = ScenarioWindowParts::placeholders();
    Pxl::AbstractPersistentObject *listenerShown = nullptr;
    Pxl::AbstractPersistentObject *deviceShown = nullptr;
    parts.listenerObjectEditor = [&listenerShown](const ScenarioWindowParts::Context &, QWidget *parent) {
        ScenarioWindowParts::Editor editor;
        editor.widget = new QWidget(parent);
        editor.showObject = [&listenerShown](Pxl::AbstractPersistentObject *o) { listenerShown = o; };
        editor.currentObject = [&listenerShown] { return listenerShown; };
        return editor;
    };
    parts.deviceEditor = [&deviceShown](const ScenarioWindowParts::Context &, QWidget *parent) {
        ScenarioWindowParts::Editor editor;
        editor.widget = new QWidget(parent);
        editor.showObject = [&deviceShown](Pxl::AbstractPersistentObject *o) { deviceShown = o; };
        editor.currentObject = [&deviceShown] { return deviceShown; };
        return editor;
    };
    parts.presetLibraryEditor = [](const ScenarioWindowParts::Context &, QWidget *parent) {
        return new QWidget(parent);
    };
    ZorSystemWindow window(services(rig), parts);
    QCOMPARE(window.editorTabs()->currentIndex(), 0);
    QCOMPARE(window.topView()->editedObject(), nullptr);

    emit window.topView()->listenerSelected(area);
    QCOMPARE(listenerShown, area);
    QCOMPARE(window.editorTabs()->tabText(window.editorTabs()->currentIndex()), QStringLiteral("Audience"));
    QCOMPARE(window.topView()->editedObject(), area);

    Pxl::DeviceObject *matrix = rig.scenario->devicesModel()->deviceObjectAt(0);
    QVERIFY(matrix);
    emit window.sideView()->deviceDoubleClicked(matrix);
    QCOMPARE(deviceShown, matrix);
    QCOMPARE(window.editorTabs()->tabText(window.editorTabs()->currentIndex()), QStringLiteral("Device"));
    QCOMPARE(window.topView()->editedObject(), matrix);

    // The scenario tab shows no object: the views let go.
    window.editorTabs()->setCurrentIndex(0);
    QCOMPARE(window.topView()->editedObject(), nullptr);
    window.editorTabs()->setCurrentIndex(1);
    QCOMPARE(window.topView()->editedObject(), area);
    // So does the preset library's tab.
    window.editorTabs()->setCurrentIndex(3);
    QCOMPARE(window.editorTabs()->tabText(3), QStringLiteral("Preset Lib"));
    QCOMPARE(window.topView()->editedObject(), nullptr);
    QCOMPARE(window.sideView()->editedObject(), nullptr);
}

// The window's own parts place the scenario's preset library last.
void TestZorSystemWindow::presetLibraryTab()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    QCOMPARE(zswTabs(window.editorTabs()), (QStringList{"Scenario", "Audience", "Device", "Subsystem", "Preset Lib"}));
    window.editorTabs()->setCurrentIndex(4);
    QCOMPARE(window.editorTabs()->currentWidget()->objectName(), QStringLiteral("PresetLibraryEditor"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_presetlib"));
}

// The spectrum and delay alignment tabs beside the side view, the analyser
// behind the Developer menu with the alignment view's choice, and a double
// click on a source that leads to the device editor.
void TestZorSystemWindow::analysisViewsInTheWindow()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    ScenarioWindowServices s = services(rig);
    s.developer = true;
    ScenarioWindowParts parts = ScenarioWindowParts::placeholders();
    Pxl::AbstractPersistentObject *deviceShown = nullptr;
    parts.deviceEditor = [&deviceShown](const ScenarioWindowParts::Context &, QWidget *parent) {
        ScenarioWindowParts::Editor editor;
        editor.widget = new QWidget(parent);
        editor.showObject = [&deviceShown](Pxl::AbstractPersistentObject *o) { deviceShown = o; };
        editor.currentObject = [&deviceShown] { return deviceShown; };
        return editor;
    };
    ZorSystemWindow window(s, parts);
    QVERIFY(window.spectrum());
    QVERIFY(window.delayAlignmentWidget());
    QCOMPARE(window.plotTabs()->indexOf(window.spectrum()), 1);
    QCOMPARE(window.plotTabs()->indexOf(window.delayAlignmentWidget()), 2);
    QCOMPARE(window.spectrum()->axisScaleDraw(QwtPlot::yLeft)->minimumExtent(),
             window.sideView()->axisScaleDraw(QwtPlot::yLeft)->minimumExtent());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const struct
    {
        int tab;
        const char *shot;
    } tabs[] = {{1, "zorsystemwindow_spectrum_tab"}, {2, "zorsystemwindow_delay_alignment_tab"}};
    for (const auto &tab : tabs) {
        // Chosen with the mouse, as a user does.
        QTabBar *bar = window.plotTabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab.tab).center());
        QCOMPARE(window.plotTabs()->currentIndex(), tab.tab);
        QVERIFY(window.plotTabs()->currentWidget()->isVisible());
        settleForScreenshot(&window);
        SAVE_SCREENSHOT(&window, QString::fromLatin1(tab.shot));
    }

    // The analyser analyses what the alignment view's strip chose: with no
    // listener there it says what is missing instead of analysing.
    DelayAlignmentAnalyser *analyser = window.delayAlignmentAnalyser();
    QVERIFY(analyser);
    QVERIFY(!analyser->isVisible());
    window.analyserAction()->trigger();
    QVERIFY(analyser->isVisible());
    auto *update = analyser->findChild<QPushButton *>(QStringLiteral("updateButton"));
    QVERIFY(update);
    QTest::mouseClick(update, Qt::LeftButton);
    QVERIFY(!analyser->message().isEmpty());
    QVERIFY(!analyser->impulseCurve()->isVisible());
    settleForScreenshot(analyser);
    SAVE_SCREENSHOT(analyser, QStringLiteral("zorsystemwindow_delay_alignment_analyser"));
    analyser->hide();

    // A double click on a source opens it in the device editor.
    Pxl::DeviceObject *device = rig.scenario->devicesModel()->deviceObjectAt(0);
    QVERIFY(device);
    window.editorTabs()->setCurrentIndex(0);
    emit window.delayAlignmentWidget()->deviceDoubleClicked(device);
    QCOMPARE(deviceShown, device);
    QCOMPARE(window.editorTabs()->tabText(window.editorTabs()->currentIndex()), QStringLiteral("Device"));
}

// A routing loop stops the simulation's build: the top and side views, the
// spectrum and the delay alignment view each say, where the sound field would
// be, that it cannot be computed and why, until the loop is taken away.
void TestZorSystemWindow::buildErrorWhereTheSoundFieldWouldBe()
{
    SimulationTest::Rig rig;
    QString error;
    const std::unique_ptr<Pxa::DPreset> user = rig.amplifierUserPreset(&error);
    QVERIFY2(user, qPrintable(error));
    const QString stored = QString::fromLatin1(Pxl::encodeStoredPresetXml(*user).toHex());
    QVERIFY(rig.open(SimulationTest::systemRows(5, 0, 0, 0, 0) + SimulationTest::routingLoopRows(stored, false)));
    ScenarioWindowServices s;
    s.scenario = rig.manager.get();
    s.managerTitle = QStringLiteral("KL Halcyra");
    ZorSystemWindow window(s, ScenarioWindowParts::placeholders());
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QVector<QPair<QWidget *, int>> views{{window.topView(), -1},
                                               {window.sideView(), 0},
                                               {window.spectrum(), 1},
                                               {window.delayAlignmentWidget(), 2}};
    const auto notice = [](QWidget *view) { return view->findChild<BuildErrorNotice *>(); };
    for (const auto &view : views) {
        QVERIFY(notice(view.first));
        QVERIFY(!notice(view.first)->isVisible());
    }

    // Switched on in the top view, as a user does.
    Pxl::Simulation *simulation = rig.simulation();
    QSignalSpy failed(simulation, &Pxl::Simulation::buildFailed);
    QTest::ignoreMessage(QtCriticalMsg, "Building the audio system failed: AudioSystemInconsistency:Routing loop");
    auto *signalBox = window.topView()->findChild<QComboBox *>(QStringLiteral("signalBox"));
    QVERIFY(signalBox);
    signalBox->setCurrentIndex(signalBox->findData(2));
    QVERIFY(simulation->isSimulationEnabled());
    QVERIFY(failed.wait(30000));
    const QString said =
        QStringLiteral("The sound field cannot be computed: AudioSystemInconsistency:Routing loop");
    QTabBar *bar = window.plotTabs()->tabBar();
    for (const auto &view : views) {
        if (view.second >= 0)
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(view.second).center());
        BuildErrorNotice *line = notice(view.first);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), said);
        // Across the middle of the canvas, whole.
        QWidget *canvas = line->parentWidget();
        QVERIFY(canvas->rect().contains(line->geometry()));
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        settleForScreenshot(&window);
        SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_build_error_%1").arg(view.first->objectName()));
    }

    // The loop taken away: the next build succeeds and every view is clear.
    QSignalSpy built(simulation, &Pxl::Simulation::audioSystemChanged);
    Pxl::RoutingModel *routing = rig.manager->devicesModel()->routingModel();
    for (int row = routing->rowCount() - 1; row >= 0; --row) {
        auto *entry = qobject_cast<Pxl::RoutingObject *>(routing->objectAt(row));
        if (entry && entry->value(QStringLiteral("in_device_id")).toInt() == 4)
            QVERIFY(routing->removeRows(row, 1));
    }
    QVERIFY(built.wait(30000));
    QVERIFY(simulation->lastBuildError().isEmpty());
    for (const auto &view : views)
        QVERIFY(!notice(view.first)->isVisible());
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_build_error_cleared"));
}

// While the "Device" tab is current the spectrum shows the device editor's EQ
// (titled as the editor says) and its FIR; every other tab takes both away,
// and a new EQ or FIR of the editor reaches the spectrum at once.
void TestZorSystemWindow::spectrumFollowsTheDeviceEditor()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    QStandardItemModel eq;
    std::shared_ptr<Pxa::Filter> fir;
    std::function<void()> curvesChanged;
    ScenarioWindowParts parts = ScenarioWindowParts::placeholders();
    EqGui *spectrumSeen = nullptr;
    parts.deviceEditor = [&](const ScenarioWindowParts::Context &context, QWidget *parent) {
        spectrumSeen = context.spectrum;
        curvesChanged = context.curvesChanged;
        ScenarioWindowParts::Editor editor;
        editor.widget = new QWidget(parent);
        editor.showObject = [](Pxl::AbstractPersistentObject *) {};
        editor.currentObject = []() -> Pxl::AbstractPersistentObject * { return nullptr; };
        editor.currentEqModel = [&eq]() -> QAbstractItemModel * { return &eq; };
        editor.currentEqTitle = [] { return QStringLiteral("Amp: In A"); };
        editor.currentFir = [&fir] { return fir; };
        return editor;
    };
    ZorSystemWindow window(services(rig), parts);
    Spectrum *spectrum = window.spectrum();
    QCOMPARE(spectrumSeen, spectrum);
    QVERIFY(curvesChanged);
    QCOMPARE(spectrum->model(), nullptr);
    QVERIFY(!spectrum->firCurve()->isVisible());

    window.editorTabs()->setCurrentIndex(2);
    QCOMPARE(spectrum->model(), &eq);
    QCOMPARE(spectrum->mainCurve()->title().text(), QStringLiteral("Amp: In A"));
    QVERIFY(!spectrum->firCurve()->isVisible());
    fir = std::make_shared<Pxa::BypassFilter>();
    curvesChanged();
    QVERIFY(spectrum->firCurve()->isVisible());
    QVERIFY(spectrum->firSpkAction()->isEnabled());

    const struct
    {
        int tab;
        const char *name;
    } others[] = {{0, "Scenario"}, {1, "Audience"}};
    for (const auto &other : others) {
        window.editorTabs()->setCurrentIndex(other.tab);
        QCOMPARE(window.editorTabs()->tabText(other.tab), QString::fromLatin1(other.name));
        QCOMPARE(spectrum->model(), nullptr);
        QVERIFY(!spectrum->firCurve()->isVisible());
        window.editorTabs()->setCurrentIndex(2);
        QCOMPARE(spectrum->model(), &eq);
        QVERIFY(spectrum->firCurve()->isVisible());
    }
    fir.reset();
    curvesChanged();
    QVERIFY(!spectrum->firCurve()->isVisible());
    QVERIFY(!spectrum->firSpkAction()->isEnabled());
}

// Four rescue points: readable, unreadable, of a newer version and one whose
// name holds no time. Only the readable one can be restored; restoring asks
// about unsaved changes first and gives an untitled state.
void TestZorSystemWindow::rescuePoints()
{
    Rig rig(m_registry.get());
    QVERIFY(rig.ok());
    const QString folder = rig.path(QStringLiteral("rescue"));
    QVERIFY(QDir().mkpath(folder));
    const QString good = rig.savedProject(QStringLiteral("rescue/orv-2026-12-15T09_00_00"), QStringLiteral("Rescued"));
    rig.fixture(QStringLiteral("rescue/orv-2026-12-15T10_00_00"), 18);
    {
        QFile junk(folder + QStringLiteral("/orv-2026-12-15T11_00_00"));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write(QByteArray(2048, 'x')) == 2048);
    }
    rig.savedProject(QStringLiteral("rescue/orv-lunch"), QStringLiteral("Odd"));
    ZorSystemWindow window(services(rig));
    rig.prompter->fileAnswer = rig.path(QStringLiteral("current.hyp"));
    window.projectManagement()->saveProjectAs();
    rig.rename(QStringLiteral("Unsaved"));

    // Cancel in the save question: nothing changes.
    rig.prompter->answers = {QMessageBox::Cancel};
    QStringList listed;
    zswWhenModal([&listed, good](QDialog *dialog) {
        auto *table = dialog->findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
        auto *model = qobject_cast<RescuePointsModel *>(table->model());
        for (int row = 0; row < model->rowCount(); ++row) {
            listed << model->index(row, 1).data().toString();
            if (model->pathAt(row) == good)
                table->selectRow(row);
        }
        settleForScreenshot(dialog);
        dialog->grab().save(screenshotPath(QStringLiteral("zorsystemwindow_rescue_points")));
        dialog->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    window.manageRescuePoints();
    QCOMPARE(listed.size(), 4);
    QVERIFY(listed.contains(QStringLiteral("Rescued")));
    QVERIFY(listed.contains(QStringLiteral("Odd")));
    QVERIFY(listed.contains(QStringLiteral("Fixture v18")));
    QVERIFY(listed.contains(QStringLiteral("?")));
    QCOMPARE(rig.name(), QStringLiteral("Unsaved"));
    QCOMPARE(window.windowTitle(), QStringLiteral("current* - ORV"));

    // Discard: the readable point becomes an untitled state without changes.
    rig.prompter->answers = {QMessageBox::Discard};
    zswWhenModal([good](QDialog *dialog) {
        auto *table = dialog->findChild<RowWiseHoverTableView *>(QStringLiteral("overviewTable"));
        auto *model = qobject_cast<RescuePointsModel *>(table->model());
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->pathAt(row) == good)
                table->selectRow(row);
        }
        dialog->findChild<QPushButton *>(QStringLiteral("restoreButton"))->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    window.manageRescuePoints();
    QCOMPARE(rig.name(), QStringLiteral("Rescued"));
    QCOMPARE(window.windowTitle(), QStringLiteral("ORV"));
    QVERIFY(!window.saveProjectAction()->isEnabled());
    QVERIFY(QFileInfo::exists(good));
    QCOMPARE(window.projectManagement()->recentProjects().size(), 1);
}

// The scenario tool's own device editor over line arrays in a group: the
// group's pages in the "Device" tab and the rigging plot beside the top view
// showing the system (or the group's first member) of the "Device" tab only.
void TestZorSystemWindow::loudspeakerEditorsInTheWindow()
{
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;"),
                     QStringLiteral("INSERT INTO device VALUES (7, 3, 'Selection', NULL);")};
    rows << HalcyraTest::groupArrayRows(5, -2, 8, 0, types) << HalcyraTest::groupArrayRows(6, 2, 8, 0, types);
    Pxl::LoudspeakerSystemObject *left = rig.open(rows);
    QVERIFY(left);
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    const QPointer<Pxl::DeviceObject> stored = devices->deviceObjectAt(devices->rowOfId(7));
    QVERIFY(qobject_cast<Pxl::SpeakerGroupObject *>(stored));
    ScenarioWindowServices s = services(rig);
    s.developer = true;
    ZorSystemWindow window(s, ScenarioWindowParts::standard());
    auto *editor = window.findChild<DeviceEditor *>(QStringLiteral("DeviceEditor"));
    QVERIFY(editor);
    QVERIFY(window.routingEditor());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.riggingPlot()->isHidden());
    // The device editor opened on the left system, which dropped the stored
    // group: the selection is made again.
    Pxl::SpeakerGroupObject *group = HalcyraTest::selectAgain(
        devices, stored, {left, qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(6)))});
    QVERIFY(group && group->isRiggingAvailable());

    emit window.sideView()->deviceDoubleClicked(group);
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(group));
    QStringList pages;
    for (int i = 0; i < editor->toolBox()->count(); ++i)
        pages << editor->toolBox()->itemText(i);
    QCOMPARE(pages, (QStringList{"Speaker", "Simulation"}));
    QVERIFY(!window.riggingPlot()->isHidden());
    QCOMPARE(window.riggingPlot()->object(), static_cast<Pxl::RiggableDeviceObject *>(group->members().first()));
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_speaker_group"));

    // Members at different heights have no common rigging view.
    left->setValue(QStringLiteral("ls.pos_z"), 6.0);
    QVERIFY(window.riggingPlot()->isHidden());
    QVERIFY(!window.riggingPlot()->object());
    left->setValue(QStringLiteral("ls.pos_z"), 8.0);
    QVERIFY(!window.riggingPlot()->isHidden());

    // Another tab: no plot; a single system: its own.
    window.editorTabs()->setCurrentIndex(0);
    QVERIFY(window.riggingPlot()->isHidden());
    emit window.sideView()->deviceDoubleClicked(devices->deviceObjectAt(devices->rowOfId(6)));
    QVERIFY(!window.riggingPlot()->isHidden());
    QCOMPARE(window.riggingPlot()->object()->id(), 6);
    window.editorTabs()->setCurrentWidget(window.routingEditor());
    QVERIFY(window.riggingPlot()->isHidden());
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_routing"));
}

// The "Device" tab of the standard window shows the sync strip of the device
// it edits, tied through the real mapper to a demo amplifier: the strip
// follows the shown object, its state and its presets, and a detach there
// unties the scenario device.
void TestZorSystemWindow::syncStripOfTheShownDevice()
{
    MappingRig rig;
    Pxl::Amp2MockDevice *amp = zswFoundAmp(rig, QStringLiteral("Amp"), QStringLiteral("Stage"));
    QStringList rows = rig.amp2Rows(4, QStringLiteral("Amp"), amp->uniqueId());
    rows << rig.amp2Rows(5, QStringLiteral("Spare"), 0);
    QVERIFY(rig.open(rows));
    Pxl::SystemConnectedDevicesModel connected(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::DevicesModel *devices = rig.scenario->devicesModel();
    Pxl::DeviceObject *tied = devices->deviceObjectAt(devices->rowOfId(4));
    Pxl::DeviceObject *spare = devices->deviceObjectAt(devices->rowOfId(5));
    QVERIFY(tied && spare);

    ZorSystemWindow window(zswMappedServices(rig, &connected), ScenarioWindowParts::standard());
    auto *editor = window.findChild<DeviceEditor *>(QStringLiteral("DeviceEditor"));
    QVERIFY(editor);
    auto *strip = editor->findChild<OrvSyncWidget *>(QStringLiteral("OrvSyncWidget"));
    QVERIFY(strip);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto child = [strip](const char *name) { return strip->findChild<QWidget *>(QLatin1String(name)); };
    const auto stateText = [strip] { return strip->findChild<QLineEdit *>(QStringLiteral("stateLabel"))->text(); };

    emit window.sideView()->deviceDoubleClicked(tied);
    QCOMPARE(editor->currentObject(), tied);
    QCOMPARE(window.editorTabs()->tabText(window.editorTabs()->currentIndex()), QStringLiteral("Device"));
    QVERIFY(strip->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(stateText() == QLatin1String("In Sync") || stateText() == QLatin1String("Ready to Sync"),
                             10000);
    QCOMPARE(qobject_cast<QStackedWidget *>(child("buttonStack"))->currentWidget()->objectName(),
             QStringLiteral("mappedPage"));
    auto *presets = qobject_cast<QComboBox *>(child("presetSelector"));
    QTRY_VERIFY_WITH_TIMEOUT(presets->isEnabled(), 10000);
    QVERIFY(presets->isVisible());
    QCOMPARE(presets->currentText(), QStringLiteral("Stage"));
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_syncstrip_mapped"));
    // The strip fits the editor's column: it never makes the column scroll
    // sideways, and its buttons are whole within it.
    QScrollArea *column = nullptr;
    for (QWidget *w = strip->parentWidget(); w && !column; w = w->parentWidget())
        column = qobject_cast<QScrollArea *>(w);
    QVERIFY(column);
    QVERIFY2(strip->minimumSizeHint().width() <= column->viewport()->width(),
             qPrintable(QStringLiteral("%1 in %2").arg(strip->minimumSizeHint().width()).arg(column->viewport()->width())));
    strip->resize(strip->minimumSizeHint());
    for (const char *name : {"syncButton", "detachButton", "menuButton", "newPresetButton", "presetSelector"}) {
        const QWidget *part = child(name);
        const QRect shown(part->mapTo(strip, QPoint(0, 0)), part->size());
        QVERIFY2(strip->contentsRect().contains(shown) && part->width() >= part->minimumSizeHint().width(), name);
    }
    strip->parentWidget()->layout()->invalidate();
    strip->parentWidget()->layout()->activate();

    // "Manage User Presets..." of the strip's menu asks the window (and so
    // the manager) for the user-preset manager of the live device.
    QSignalSpy manage(&window, &ZorSystemWindow::upmRequestedForDevice);
    QAction *manageAction = nullptr;
    for (QAction *action : strip->findChildren<QAction *>())
        if (action->text() == QLatin1String("Manage User Presets..."))
            manageAction = action;
    QVERIFY(manageAction && manageAction->isEnabled());
    manageAction->trigger();
    QCOMPARE(manage.count(), 1);
    QCOMPARE(manage.first().first().value<Pxa::Device *>(), static_cast<Pxa::Device *>(amp));

    // Another device, tied to nothing: the strip follows it.
    emit window.sideView()->deviceDoubleClicked(spare);
    QCOMPARE(editor->currentObject(), spare);
    QCOMPARE(stateText(), QStringLiteral("Not Identified"));
    QCOMPARE(child("connectionLED")->toolTip(), QStringLiteral("Object is not associated to a physical device"));
    QCOMPARE(qobject_cast<QStackedWidget *>(child("buttonStack"))->currentWidget()->objectName(),
             QStringLiteral("unmappedPage"));
    QVERIFY(!child("presetSelectorStack")->isVisible());
    // The found amplifier is of the spare's kind: it could be identified.
    QVERIFY(child("identifyButton")->isEnabled());
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_syncstrip_unmapped"));

    // Back to the tied one; Detach in the window unties it.
    emit window.sideView()->deviceDoubleClicked(tied);
    QTRY_VERIFY_WITH_TIMEOUT(stateText() == QLatin1String("In Sync") || stateText() == QLatin1String("Ready to Sync"),
                             10000);
    QTest::mouseClick(child("detachButton"), Qt::LeftButton);
    QTRY_COMPARE(connected.mapper()->syncStateFor(tied), Pxl::Orv::Unmapped);
    QVERIFY(!tied->uniqueId());
    QCOMPARE(stateText(), QStringLiteral("Not Identified"));
    QVERIFY(!child("presetSelectorStack")->isVisible());
}

// The window as the program shows it (its style, the standard editors, a
// loudspeaker system on the "Device" tab with its rigging plot) at its
// default size, at 100 % and 125 % scale: every tab and page shows its texts
// whole, the left tab bar needs no scroll buttons, the top view's plot
// control fits the view and the plots keep a minimum width.
void TestZorSystemWindow::defaultSizeShowsEveryTextWhole_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100%") << 1.0;
    QTest::newRow("125%") << 1.25;
}

void TestZorSystemWindow::defaultSizeShowsEveryTextWhole()
{
    QFETCH(double, scale);
    LabelFit::ScaleGuard scaled(scale);
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::groupArrayRows(5, -2, 8, 0, types));
    QVERIFY(system);
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    window.setStyleSheet(loadApplicationStyle(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.width() <= 1920 && window.height() <= 1040);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char('%'));
    QStringList faults;
    const auto collect = [&](const QString &shot) {
        LabelFit::settle(&window);
        // The plot control lies inside the top view's canvas.
        QStringList outside = controlsOutsideTheTopView(window, shot);
        // The one-letter mute and solo buttons show their letters.
        for (const QPushButton *button : window.findChildren<QPushButton *>()) {
            const bool flag = button->property("muteButton").toBool() || button->property("soloButton").toBool();
            const QString cut = flag && button->isVisible() ? zswLetterCut(button) : QString();
            if (!cut.isEmpty())
                outside << cut + QStringLiteral(" (%1)").arg(shot);
        }
        const QString onHandle = xLabelsOnTheHandle(window, shot);
        if (!onHandle.isEmpty())
            outside << onHandle;
        LabelFit::collect(&window, 200, &faults, outside);
        SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_default_%1_%2").arg(tag, shot));
    };
    QTabWidget *tabs = window.editorTabs();
    for (int i = 0; i < tabs->count(); ++i) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        collect(QStringLiteral("tab%1").arg(i));
    }
    // The system on the "Device" tab, with the rigging plot beside the top
    // view, each page of its editor in turn.
    emit window.sideView()->deviceDoubleClicked(system);
    QVERIFY(!window.riggingPlot()->isHidden());
    auto *editor = window.findChild<DeviceEditor *>(QStringLiteral("DeviceEditor"));
    QVERIFY(editor);
    for (int page = 0; page < editor->toolBox()->count(); ++page) {
        editor->toolBox()->setCurrentIndex(page);
        collect(QStringLiteral("device_page%1").arg(page));
    }
    VERIFY_NOTHING_CUT(faults);
}


// Shift over the top view of the window: a click on a loudspeaker system
// makes the scenario's speaker group with it, which the device editor then
// shows (without rename or removal) and the view rings; a band adds the
// other system.
void TestZorSystemWindow::speakerGroupsInTheTopView()
{
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;")};
    rows << HalcyraTest::groupArrayRows(5, -2, 8, 0, types, false)
         << HalcyraTest::groupArrayRows(6, 2, 8, 0, types, false);
    QVERIFY(rig.open(rows));
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    QVERIFY(devices->speakerGroups().isEmpty());
    auto *left = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(5)));
    auto *right = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(6)));
    QVERIFY(left && right);
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    auto *editor = window.findChild<DeviceEditor *>(QStringLiteral("DeviceEditor"));
    QVERIFY(editor);
    QVERIFY(zswShown(window, QSize(1200, 800)));
    TopViewWidget *view = window.topView();
    const auto pixelOf = [view](Pxl::LoudspeakerSystemObject *system) { return zswPixelOf(view, system); };

    VenueRig::hoverOver(view);
    QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(view->mode()->mode(), Pxl::Orv::SelectMode);
    const QPoint at = pixelOf(left);
    VenueRig::moveTo(view, at);
    VenueRig::press(view, at, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::release(view, at, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(devices->speakerGroups().size(), 1);
    Pxl::SpeakerGroupObject *group = devices->speakerGroups().first();
    QCOMPARE(group->members(), QVector<Pxl::LoudspeakerSystemObject *>{left});
    QCOMPARE(window.editorTabs()->tabText(window.editorTabs()->currentIndex()), QStringLiteral("Device"));
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(group));
    QVERIFY(!editor->header()->findChild<QPushButton *>(QStringLiteral("editButton"))->isEnabled());
    QVERIFY(!editor->header()->findChild<QPushButton *>(QStringLiteral("removeButton"))->isEnabled());
    QCOMPARE(view->editedObject(), static_cast<QObject *>(group));
    QVERIFY(view->speakerItem(left)->isGroupMarkerVisible());
    QVERIFY(!view->speakerItem(right)->isGroupMarkerVisible());

    // A band around the right system adds it.
    const QPoint from = pixelOf(right) + QPoint(-20, -20);
    const QPoint to = pixelOf(right) + QPoint(20, 20);
    VenueRig::moveTo(view, from);
    VenueRig::press(view, from, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::moveTo(view, (from + to) / 2, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::moveTo(view, to, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::release(view, to, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(group->members(), (QVector<Pxl::LoudspeakerSystemObject *>{left, right}));
    QTRY_VERIFY(view->speakerItem(right)->isGroupMarkerVisible());
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_speaker_group_selection"));
}

// The scenario's speaker group is the top view's selection and cannot be
// removed in its editor: it goes when the user shows another device, by a
// double click in the view or through the editor's selector, and neither view
// draws it any more. A system shown in the editor joins the group that a
// Shift-click then makes.
void TestZorSystemWindow::selectionGroupGoesWithAnotherDevice()
{
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;")};
    rows << HalcyraTest::groupArrayRows(5, -2, 8, 0, types, false) << HalcyraTest::groupArrayRows(6, 0, 8, 0, types, false)
         << HalcyraTest::groupArrayRows(8, 2, 8, 0, types, false);
    QVERIFY(rig.open(rows));
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    const auto systemOf = [devices](int id) {
        return qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
    };
    Pxl::LoudspeakerSystemObject *left = systemOf(5);
    Pxl::LoudspeakerSystemObject *middle = systemOf(6);
    Pxl::LoudspeakerSystemObject *right = systemOf(8);
    QVERIFY(left && middle && right);
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    auto *editor = window.findChild<DeviceEditor *>(QStringLiteral("DeviceEditor"));
    QVERIFY(editor);
    QVERIFY(zswShown(window, QSize(1200, 800)));
    TopViewWidget *view = window.topView();
    SideViewWidget *side = window.sideView();
    const auto pixelOf = [view](Pxl::LoudspeakerSystemObject *system) { return zswPixelOf(view, system); };
    const auto doubleClick = [view, &pixelOf](Pxl::LoudspeakerSystemObject *system) {
        const QPoint at = pixelOf(system);
        VenueRig::moveTo(view, at);
        VenueRig::press(view, at);
        VenueRig::release(view, at);
        VenueRig::mouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        VenueRig::release(view, at);
    };
    const auto shiftClick = [view, &pixelOf](Pxl::LoudspeakerSystemObject *system) {
        const QPoint at = pixelOf(system);
        VenueRig::moveTo(view, at, Qt::NoButton, Qt::ShiftModifier);
        VenueRig::press(view, at, Qt::LeftButton, Qt::ShiftModifier);
        VenueRig::release(view, at, Qt::LeftButton, Qt::ShiftModifier);
    };
    const auto ringed = [view, left, middle, right] {
        QVector<bool> rings;
        for (Pxl::LoudspeakerSystemObject *system : {left, middle, right})
            rings << view->speakerItem(system)->isGroupMarkerVisible();
        return rings;
    };
    const auto selectorTexts = [editor] {
        QStringList texts;
        QComboBox *selector = editor->header()->objectSelector();
        for (int row = 0; row < selector->count(); ++row)
            texts << selector->itemText(row);
        return texts;
    };
    VenueRig::hoverOver(view);

    // The left system in the editor, then Shift-clicks on the middle one and
    // the right one: all three in the group, which the editor shows and the
    // view rings.
    doubleClick(left);
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(left));
    QCOMPARE(view->editedObject(), static_cast<QObject *>(left));
    QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(view->mode()->mode(), Pxl::Orv::SelectMode);
    shiftClick(middle);
    shiftClick(right);
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(devices->speakerGroups().size(), 1);
    QPointer<Pxl::SpeakerGroupObject> group = devices->speakerGroups().first();
    QCOMPARE(group->members(), (QVector<Pxl::LoudspeakerSystemObject *>{middle, left, right}));
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(group.data()));
    QCOMPARE(view->editedObject(), static_cast<QObject *>(group.data()));
    QCOMPARE(ringed(), (QVector<bool>{true, true, true}));
    QVERIFY(selectorTexts().contains(QStringLiteral("Selection")));
    QVERIFY(!editor->header()->findChild<QPushButton *>(QStringLiteral("removeButton"))->isEnabled());
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_selection_group_made"));

    // A double click on the right system shows it: the group leaves the
    // scenario and the selector, and no ring is left in the view.
    doubleClick(right);
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(right));
    QTRY_VERIFY(group.isNull());
    QVERIFY(devices->speakerGroups().isEmpty());
    QVERIFY(!selectorTexts().contains(QStringLiteral("Selection")));
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(right));
    QCOMPARE(view->editedObject(), static_cast<QObject *>(right));
    QCOMPARE(side->editedObject(), static_cast<Pxl::AbstractPersistentObject *>(right));
    QCOMPARE(ringed(), (QVector<bool>{false, false, false}));
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_selection_group_dropped"));

    // A new selection, made with a band over the left and middle systems
    // (the right one is edited and joins only on a click), goes when another
    // device is picked in the editor's selector.
    const QPoint from = pixelOf(left) + QPoint(-20, -20);
    const QPoint to = pixelOf(middle) + QPoint(20, 20);
    QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
    VenueRig::moveTo(view, from, Qt::NoButton, Qt::ShiftModifier);
    VenueRig::press(view, from, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::moveTo(view, (from + to) / 2, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::moveTo(view, to, Qt::LeftButton, Qt::ShiftModifier);
    VenueRig::release(view, to, Qt::LeftButton, Qt::ShiftModifier);
    QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(devices->speakerGroups().size(), 1);
    group = devices->speakerGroups().first();
    QCOMPARE(group->members(), (QVector<Pxl::LoudspeakerSystemObject *>{left, middle}));
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(group.data()));
    QTRY_COMPARE(ringed(), (QVector<bool>{true, true, false}));
    QComboBox *selector = editor->header()->objectSelector();
    QCOMPARE(selector->currentText(), QStringLiteral("Selection"));
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Up);
    QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(right));
    QTRY_VERIFY(group.isNull());
    QVERIFY(devices->speakerGroups().isEmpty());
    QCOMPARE(view->editedObject(), static_cast<QObject *>(right));
    QCOMPARE(ringed(), (QVector<bool>{false, false, false}));
}

// A scenario that holds three devices when the tool starts: however a device
// is picked (a double click in the scenario's device list or in the top
// view, or a choice in the editor's selector), the selector names the device
// the editor shows, and the pencil renames that device.
void TestZorSystemWindow::selectorNamesTheShownDevice_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("device list") << QStringLiteral("list");
    QTest::newRow("top view") << QStringLiteral("top view");
    QTest::newRow("selector") << QStringLiteral("selector");
}

void TestZorSystemWindow::selectorNamesTheShownDevice()
{
    QFETCH(QString, way);
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    QStringList rows{QStringLiteral("DELETE FROM device_group_devices;")};
    rows << HalcyraTest::groupArrayRows(5, -4, 8, 0, types, false) << HalcyraTest::groupArrayRows(6, 0, 8, 0, types, false)
         << HalcyraTest::groupArrayRows(8, 4, 8, 0, types, false)
         << QStringLiteral("UPDATE device SET name = 'My Line' WHERE id = 5;")
         << QStringLiteral("UPDATE device SET name = 'My Cluster' WHERE id = 6;")
         << QStringLiteral("UPDATE device SET name = 'My Fill' WHERE id = 8;");
    QVERIFY(rig.open(rows));
    Pxl::DevicesModel *devices = rig.manager()->devicesModel();
    const auto systemOf = [devices](int id) {
        return qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowOfId(id)));
    };
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    auto *editor = window.findChild<DeviceEditor *>(QStringLiteral("DeviceEditor"));
    QVERIFY(editor);
    QVERIFY(zswShown(window, QSize(1200, 800)));
    QComboBox *selector = editor->header()->objectSelector();
    TopViewWidget *view = window.topView();
    auto *list = window.findChild<QTableView *>(QStringLiteral("devicesTable"));
    QVERIFY(list);

    const auto pick = [&](Pxl::LoudspeakerSystemObject *system) {
        if (way == QLatin1String("list")) {
            window.editorTabs()->setCurrentIndex(0);
            QModelIndex index;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                for (int column = 0; column < list->model()->columnCount(); ++column) {
                    if (list->model()->index(row, column).data().toString() == system->name())
                        index = list->model()->index(row, column);
                }
            }
            QVERIFY(index.isValid());
            const QPoint at = list->visualRect(index).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else if (way == QLatin1String("top view")) {
            const QPoint at = zswPixelOf(view, system);
            VenueRig::hoverOver(view);
            VenueRig::moveTo(view, at);
            VenueRig::press(view, at);
            VenueRig::release(view, at);
            VenueRig::mouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            VenueRig::release(view, at);
        } else {
            window.editorTabs()->setCurrentWidget(editor);
            selector->setFocus();
            const int wanted = selector->findText(system->name());
            QVERIFY(wanted >= 0);
            const Qt::Key key = wanted < selector->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
            for (int step = 0; step < selector->count() && selector->currentIndex() != wanted; ++step)
                QTest::keyClick(selector, key);
        }
    };

    int renamed = 0;
    for (const int id : {6, 8, 5, 6}) {
        Pxl::LoudspeakerSystemObject *system = systemOf(id);
        QVERIFY(system);
        pick(system);
        QCOMPARE(window.editorTabs()->currentWidget(), static_cast<QWidget *>(editor));
        QCOMPARE(editor->currentObject(), static_cast<Pxl::DeviceObject *>(system));
        QCOMPARE(selector->currentText(), system->name());
        // The pencil renames the device the selector names.
        const QString name = QStringLiteral("Renamed %1").arg(++renamed);
        QTest::mouseClick(editor->header()->findChild<QPushButton *>(QStringLiteral("editButton")), Qt::LeftButton);
        auto *nameEdit = editor->header()->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
        QVERIFY(nameEdit && nameEdit->isVisible());
        nameEdit->selectAll();
        QTest::keyClicks(nameEdit, name);
        QTest::keyClick(nameEdit, Qt::Key_Return);
        QTRY_COMPARE(system->name(), name);
        QTRY_COMPARE(selector->currentText(), name);
    }
    settleForScreenshot(&window);
    SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_selector_%1").arg(way).replace(QLatin1Char(' '), QLatin1Char('_')));
}

// The window opens within the room its screen has (the screen less its task
// bar of 40 pixels), at 100 % and 125 %, on a full HD and a small laptop
// screen: nothing of it lies off the screen.
void TestZorSystemWindow::defaultSizeFitsTheScreen_data()
{
    HalcyraTest::addScreenFitRows();
}

void TestZorSystemWindow::defaultSizeFitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::groupArrayRows(5, -2, 8, 0, types));
    QVERIFY(system);
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    row.show(&window, HalcyraTest::ProgramStyle::Application);
    if (QTest::currentTestFailed())
        return;
    emit window.sideView()->deviceDoubleClicked(system);
    LabelFit::settle(&window);
    row.verifyFits(&window, QStringLiteral("zorsystemwindow_screen"), 200,
                   controlsOutsideTheTopView(window, QString::fromLatin1(QTest::currentDataTag())));
    // The spectrum's plot is high enough for its left axis title, whole.
    auto *plots = window.findChild<QTabWidget *>(QStringLiteral("plotTabs"));
    QVERIFY(plots && window.spectrum());
    QTest::mouseClick(plots->tabBar(), Qt::LeftButton, {},
                      plots->tabBar()->tabRect(plots->indexOf(window.spectrum())).center());
    LabelFit::settle(&window);
    QwtScaleWidget *axis = window.spectrum()->axisWidget(QwtPlot::yLeft);
    const QwtText title = window.spectrum()->axisTitle(QwtPlot::yLeft);
    const int needed = title.textSize(axis->font()).width();
    QVERIFY2(axis->height() >= needed,
             qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3 px").arg(title.text()).arg(needed).arg(axis->height())));
    row.verifyFits(&window, QStringLiteral("zorsystemwindow_screen_spectrum"), 200);
}

// Each tab of the plots below and of the editors at the left, shown in turn,
// leaves the window within its screen with every text whole and its plots
// readable; a tab once shown (the Delay Alignment table) does not widen the
// window beyond the screen afterwards.
void TestZorSystemWindow::everyTabFitsTheScreen_data()
{
    HalcyraTest::addScreenFitRows();
}

void TestZorSystemWindow::everyTabFitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::groupArrayRows(5, -2, 8, 0, types));
    QVERIFY(system);
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    row.show(&window, HalcyraTest::ProgramStyle::Application);
    if (QTest::currentTestFailed())
        return;
    emit window.sideView()->deviceDoubleClicked(system);
    auto *plots = window.findChild<QTabWidget *>(QStringLiteral("plotTabs"));
    QVERIFY(plots);
    for (QTabWidget *tabs : {plots, window.editorTabs()}) {
        for (int i = 0; i < tabs->count(); ++i) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
            const QString name = tabs->tabText(i).toLower().remove(QLatin1Char('&')).replace(QLatin1Char(' '), QLatin1Char('_'));
            row.verifyFits(&window, QStringLiteral("zorsystemwindow_tab_%1").arg(name), 200);
            if (QTest::currentTestFailed())
                return;
        }
    }
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    QVERIFY2(least.width() <= row.room().width() && least.height() <= row.room().height(),
             qPrintable(QStringLiteral("at least %1 x %2 in %3 x %4")
                            .arg(least.width())
                            .arg(least.height())
                            .arg(row.room().width())
                            .arg(row.room().height())));
}

namespace {

// Clicks the tab titled text (its shortcut mark left out) as a user does;
// whether it is current then.
bool zswClickTab(QTabWidget *tabs, const QString &text)
{
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i).remove(QLatin1Char('&')) == text) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            return tabs->currentIndex() == i;
        }
    }
    return false;
}

QAction *zswActionNamed(const QList<QAction *> &actions, const QString &name)
{
    for (QAction *action : actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// What a shown scenario window gets wrong on a screen of room logical pixels
// beyond the texts and plots that verifyFits checks: a least size beyond the
// room, a combo box's text cut, an editor that scrolls sideways or scrolls
// within a scrolling one (it shows a sliver of what it holds), a spectrum
// lower than its axis titles, frequency axis and legend take, an EQ table
// that hides some of its bands' rows.
QStringList zswShowFindings(ZorSystemWindow &shown, const QSize &room, const QString &state)
{
    const QSize least = shown.minimumSizeHint().expandedTo(shown.minimumSize());
    qInfo("%s: window %d x %d, least %d x %d, room %d x %d", qPrintable(state), shown.width(), shown.height(),
          least.width(), least.height(), room.width(), room.height());
    QStringList more = LabelFit::cutControls(&shown);
    if (least.width() > room.width() || least.height() > room.height())
        more << QStringLiteral("at least %1 x %2").arg(least.width()).arg(least.height());
    for (const QScrollArea *scroll : shown.findChildren<QScrollArea *>()) {
        if (scroll->isVisible() && scroll->horizontalScrollBar()->isVisible())
            more << QStringLiteral("the scroll area of %1 \"%2\" scrolls sideways: %3 px in %4 px")
                        .arg(QString::fromLatin1(scroll->widget()->metaObject()->className()),
                             scroll->widget()->objectName())
                        .arg(scroll->widget()->minimumSizeHint().width())
                        .arg(scroll->viewport()->width());
    }
    for (const QAbstractScrollArea *scroll : shown.findChildren<QAbstractScrollArea *>()) {
        if (!scroll->isVisible() || !scroll->verticalScrollBar()->isVisible())
            continue;
        for (QWidget *outer = scroll->parentWidget(); outer; outer = outer->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(outer);
            if (area && area->verticalScrollBar()->isVisible())
                more << QStringLiteral("%1 \"%2\" scrolls within a scrolling area")
                            .arg(QString::fromLatin1(scroll->metaObject()->className()), scroll->objectName());
        }
    }
    if (Spectrum *spectrum = shown.spectrum(); spectrum->isVisible()) {
        const int needed = spectrum->minimumSizeHint().expandedTo(spectrum->minimumSize()).height();
        if (spectrum->height() < needed)
            more << QStringLiteral("the spectrum is %1 px high, needs %2 px").arg(spectrum->height()).arg(needed);
        const QWidget *axis = spectrum->axisWidget(QwtPlot::xBottom);
        if (!axis->isVisible() || axis->geometry().bottom() >= spectrum->height())
            more << QStringLiteral("the spectrum's frequency axis is cut");
    }
    for (const QTableView *table : shown.findChildren<QTableView *>()) {
        if (!table->objectName().startsWith(QLatin1String("eqTable")) || !table->isVisible() || !table->model())
            continue;
        const int rows = table->model()->rowCount();
        const int needed = table->horizontalHeader()->height()
                           + (rows > 0 ? table->rowViewportPosition(rows - 1) + table->rowHeight(rows - 1) : 0);
        if (table->viewport()->height() + table->horizontalHeader()->height() < needed)
            more << QStringLiteral("%1 shows %2 of %3 px")
                        .arg(table->objectName())
                        .arg(table->viewport()->height() + table->horizontalHeader()->height())
                        .arg(needed);
    }
    return more;
}

// The states of a user's show: the tab a state ends on, and the audience
// object (by the add action of the window's Audience menu) or device it
// edits there.
struct ZswShowState
{
    const char *name;
    const char *tab;
    const char *listenerAction;
};

const ZswShowState zswShowStates[] = {
    {"Side View", "Side View", nullptr},
    {"Spectrum", "Spectrum", nullptr},
    {"Delay Alignment", "Delay Alignment", nullptr},
    {"Scenario", "Scenario", nullptr},
    {"Audience", "Audience", "addRectangularAreaAction"},
    {"Listener Position", "Audience", "addListenerPositionAction"},
    {"Trapezoidal Area", "Audience", "addTrapezoidalAreaAction"},
    {"Right Trapezoidal Area", "Audience", "addRightTrapezoidalAreaAction"},
    {"Circular Sector Area", "Audience", "addCircularSectorAreaAction"},
    {"Annular Sector Area", "Audience", "addAnnularSectorAreaAction"},
    {"Averaging Group", "Audience", "addAveragingGroupAction"},
    {"Device", "Device", nullptr},
    {"DSP Amp", "Device", nullptr},
    {"Subsystem", "Subsystem", nullptr},
    {"Preset Lib", "Preset Lib", nullptr},
    {"Large Show", "Delay Alignment", nullptr},
};

} // namespace

// A show as a user has it: the demo definition's line twice, an audience
// area in front of them, the simulation switched on (the top view shows its
// colour bar with the two limit editors). In each state (a plot tab or an
// editor tab current, after the Delay Alignment table has been shown once;
// the Audience editor with each kind of audience object the window adds; a
// larger show of named lines, DSP amplifiers, listener positions
// and areas of several shapes on the Delay Alignment tab) the window and
// its least size fit the screen, every text of it is whole, its plots have
// room for their axes and legend, and no editor scrolls sideways.
void TestZorSystemWindow::userShowFitsTheScreen_data()
{
    QStringList states;
    for (const ZswShowState &state : zswShowStates)
        states << QLatin1String(state.name);
    HalcyraTest::addWindowScreenRows(states);
}

void TestZorSystemWindow::userShowFitsTheScreen()
{
    QFETCH(QString, window);
    const QString state = window;
    const ZswShowState *shape = nullptr;
    for (const ZswShowState &s : zswShowStates) {
        if (state == QLatin1String(s.name))
            shape = &s;
    }
    QVERIFY(shape);
    const HalcyraTest::ScreenFitRow row;
    DemoScenario demo(m_registry.get());
    QVERIFY(demo.ok());
    Pxl::ScenarioDbManager *scenario = demo.scenario.get();
    {
        ZorSystemWindow shown(demo.services(), ScenarioWindowParts::standard());
        row.show(&shown, HalcyraTest::ProgramStyle::Application);
        if (QTest::currentTestFailed())
            return;
        const bool large = state == QLatin1String("Large Show");
        Pxl::DevicesModel *devices = scenario->devicesModel();
        QVERIFY(devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"),
                                              large ? QStringLiteral("Main Hang Left")
                                                    : QStringLiteral("Line L"))
                >= 0);
        QVERIFY(devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"),
                                              large ? QStringLiteral("Main Hang Right")
                                                    : QStringLiteral("Line R"))
                >= 0);
        auto *line = qobject_cast<Pxl::LoudspeakerSystemObject *>(devices->deviceObjectAt(devices->rowCount() - 1));
        QVERIFY(line);
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(scenario->listenerObjectsModel());
        QVERIFY(listeners);
        QVERIFY(listeners->addListenerObject(1) >= 0);
        QTRY_COMPARE(listeners->rowCount(), 1);
        Pxl::ListenerObject *area = listeners->listenerObjectAt(0);
        QVERIFY(area);
        // A larger show: more lines, two DSP amplifiers, listener positions
        // (the Delay Alignment table's rows) and areas of other shapes.
        if (large) {
            for (const QString &name : {QStringLiteral("Centre Cluster Stalls"),
                                        QStringLiteral("Front Fill Left"),
                                        QStringLiteral("Front Fill Right"),
                                        QStringLiteral("Delay Tower Rear Left")})
                QVERIFY(devices->addLoudspeakerSystem(QStringLiteral("kv.demo.line"), name) >= 0);
            QAction *addAmp = zswActionNamed(shown.deviceActions(), QStringLiteral("addDspAmpAction"));
            QVERIFY(addAmp);
            for (int amp = 0; amp < 2; ++amp) {
                const int before = devices->rowCount();
                addAmp->trigger();
                QTRY_COMPARE(devices->rowCount(), before + 1);
            }
            for (const char *name : {"addListenerPositionAction", "addListenerPositionAction",
                                     "addTrapezoidalAreaAction", "addAnnularSectorAreaAction"}) {
                QAction *add = zswActionNamed(shown.listenerActions(), QLatin1String(name));
                QVERIFY(add);
                const int before = listeners->rowCount();
                add->trigger();
                QTRY_COMPARE(listeners->rowCount(), before + 1);
            }
        }
        auto *signalBox = shown.topView()->findChild<QComboBox *>(QStringLiteral("signalBox"));
        QVERIFY(signalBox);
        signalBox->setCurrentIndex(signalBox->findText(QStringLiteral("Simulation On")));
        QTRY_VERIFY(shown.topView()->axisEnabled(QwtPlot::yRight));
        // The Delay Alignment table once shown, then the state's tab.
        QTabWidget *plots = shown.plotTabs();
        QTabWidget *editors = shown.editorTabs();
        QVERIFY(zswClickTab(plots, QStringLiteral("Delay Alignment")));
        LabelFit::settle(&shown);
        if (!large)
            QVERIFY(zswClickTab(plots, QStringLiteral("Side View")));
        // A DSP amplifier added by hand, on the Device tab.
        if (state == QLatin1String("DSP Amp")) {
            QAction *addAmp = zswActionNamed(shown.deviceActions(), QStringLiteral("addDspAmpAction"));
            QVERIFY(addAmp);
            const int before = devices->rowCount();
            addAmp->trigger();
            QTRY_COMPARE(devices->rowCount(), before + 1);
            emit shown.sideView()->deviceDoubleClicked(devices->deviceObjectAt(devices->rowCount() - 1));
        }
        // The audience object of the state, added as the Audience menu adds
        // it (the area above for a rectangular one), in its editor.
        if (shape->listenerAction) {
            Pxl::ListenerObject *edited = area;
            if (state != QLatin1String("Audience")) {
                QAction *add = zswActionNamed(shown.listenerActions(), QLatin1String(shape->listenerAction));
                QVERIFY(add);
                const int before = listeners->rowCount();
                add->trigger();
                QTRY_COMPARE(listeners->rowCount(), before + 1);
                edited = listeners->listenerObjectAt(before);
                QVERIFY(edited);
            }
            emit shown.sideView()->listenerDoubleClicked(edited);
        }
        // The area's subsystem, made in the Audience editor, on the Subsystem tab.
        if (state == QLatin1String("Subsystem")) {
            emit shown.sideView()->listenerDoubleClicked(area);
            auto *create = shown.findChild<QPushButton *>(QStringLiteral("createAutoEqButton"));
            QVERIFY(create && create->isVisible() && create->isEnabled());
            const int subsystems = scenario->autoEqsModel()->rowCount();
            QTest::mouseClick(create, Qt::LeftButton);
            QTRY_COMPARE(scenario->autoEqsModel()->rowCount(), subsystems + 1);
        } else if (state == QLatin1String("Device") || large) {
            emit shown.sideView()->deviceDoubleClicked(line);
        }
        const QString tab = QLatin1String(shape->tab);
        QVERIFY2(zswClickTab(plots, tab) || zswClickTab(editors, tab), qPrintable(state));
        LabelFit::settle(&shown);
        const QString shot = QStringLiteral("zorsystemwindow_show_%1")
                                 .arg(state.toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
        row.verifyFits(&shown, shot, 200, zswShowFindings(shown, row.room(), state));
    }
}

// The Device tab of an amplifier that the mapper ties to a found demo
// amplifier, as the program shows it on each screen: on its "Audio Control"
// page the sync strip with its Sync, Detach and menu buttons and the preset
// list, and the amplifier's buttons with its sampling rate; on its "Preset
// Library" page the device's and the scenario's preset tables; all whole
// without scrolling sideways.
void TestZorSystemWindow::mappedAmplifierFitsTheScreen_data()
{
    HalcyraTest::addWindowScreenRows({QStringLiteral("Audio Control"), QStringLiteral("Preset Library")});
}

void TestZorSystemWindow::mappedAmplifierFitsTheScreen()
{
    QFETCH(QString, window);
    const QString page = window;
    const HalcyraTest::ScreenFitRow row;
    MappingRig rig;
    Pxl::Amp2MockDevice *amp = zswFoundAmp(rig, QStringLiteral("DEMO Amp"), QStringLiteral("Stage Left Main"));
    QVERIFY(rig.open(rig.amp2Rows(4, QStringLiteral("DEMO Amp"), amp->uniqueId())));
    Pxl::SystemConnectedDevicesModel connected(rig.manager.get(), rig.scenario.get(), rig.configuration.get());
    Pxl::DeviceObject *tied = rig.scenario->devicesModel()->deviceObjectAt(rig.scenario->devicesModel()->rowOfId(4));
    QVERIFY(tied);
    ZorSystemWindow shown(zswMappedServices(rig, &connected), ScenarioWindowParts::standard());
    row.show(&shown, HalcyraTest::ProgramStyle::Application);
    if (QTest::currentTestFailed())
        return;
    emit shown.sideView()->deviceDoubleClicked(tied);
    QCOMPARE(shown.editorTabs()->tabText(shown.editorTabs()->currentIndex()), QStringLiteral("Device"));
    auto *strip = shown.findChild<OrvSyncWidget *>(QStringLiteral("OrvSyncWidget"));
    QVERIFY(strip && strip->isVisible());
    const auto stateText = [strip] { return strip->findChild<QLineEdit *>(QStringLiteral("stateLabel"))->text(); };
    QTRY_VERIFY_WITH_TIMEOUT(stateText() == QLatin1String("In Sync") || stateText() == QLatin1String("Ready to Sync"),
                             10000);
    auto *presets = strip->findChild<QComboBox *>(QStringLiteral("presetSelector"));
    QVERIFY(presets);
    QTRY_VERIFY_WITH_TIMEOUT(presets->isEnabled(), 10000);
    QTRY_COMPARE(presets->currentText(), QStringLiteral("Stage Left Main"));
    auto *detach = strip->findChild<QPushButton *>(QStringLiteral("detachButton"));
    QVERIFY(detach && detach->isVisible());
    auto *pages = shown.findChild<QToolBox *>(QStringLiteral("toolBox"));
    QVERIFY(pages);
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->itemText(i) == page)
            pages->setCurrentIndex(i);
    }
    QCOMPARE(pages->itemText(pages->currentIndex()), page);
    LabelFit::settle(&shown);
    const QString shot = QStringLiteral("zorsystemwindow_show_mapped_dsp_amp_%1")
                             .arg(page.toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
    row.verifyFits(&shown, shot, 200, zswShowFindings(shown, row.room(), page));
}

// With the Device tab open on every screen, the top view keeps room for its
// plot control in one row where the screen has the room, and its map shows
// the whole scenario: the array at x = 0 at its left and the area in front
// of it.
void TestZorSystemWindow::deviceTabLeavesTheTopViewItsRoom_data()
{
    HalcyraTest::addScreenFitRows();
}

void TestZorSystemWindow::deviceTabLeavesTheTopViewItsRoom()
{
    const HalcyraTest::ScreenFitRow row;
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    Pxl::LoudspeakerSystemObject *system = rig.open(
        HalcyraTest::splayArrayRows(types) + HalcyraTest::splayAreaRows(7, QStringLiteral("Floor"), 2, 0, 20, 16));
    QVERIFY(system);
    ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
    row.show(&window, HalcyraTest::ProgramStyle::Application);
    if (QTest::currentTestFailed())
        return;
    emit window.sideView()->deviceDoubleClicked(system);
    QCOMPARE(window.editorTabs()->tabText(window.editorTabs()->currentIndex()), QStringLiteral("Device"));
    row.verifyFits(&window, QStringLiteral("zorsystemwindow_device_tab"), 200);
    auto *control = window.topView()->canvas()->findChild<TopViewPlotControl *>();
    QVERIFY(control && control->isVisible());
    // Where the screen has the room, the control is one row; a laptop screen
    // at 125 % leaves the three columns too little for it.
    if (row.room().width() >= 1920 || row.scale() == 1.0)
        QCOMPARE(control->rowCount(), 1);
    // The scenario (array at x = 0, area 2 .. 22 m by -8 .. 8 m) lies within
    // the drawn axes: the view fitted it again as the window found its
    // layout.
    const QwtInterval x = window.topView()->axisInterval(QwtPlot::xBottom);
    const QwtInterval y = window.topView()->axisInterval(QwtPlot::yLeft);
    QVERIFY2(x.minValue() < -0.2 && x.maxValue() > 22.0,
             qPrintable(QStringLiteral("x %1 .. %2 m").arg(x.minValue()).arg(x.maxValue())));
    QVERIFY2(y.minValue() < -8.0 && y.maxValue() > 8.0,
             qPrintable(QStringLiteral("y %1 .. %2 m").arg(y.minValue()).arg(y.maxValue())));
    // The control strip, in as many rows as it takes, covers none of it: the
    // area's far edge (y = 8 m) lies below the strip's lowest row.
    const double edge = window.topView()->canvasMap(QwtPlot::yLeft).transform(8.0);
    QVERIFY2(edge > control->geometry().bottom() + 1,
             qPrintable(QStringLiteral("the area's edge at %1 px, the strip's %2 row(s) down to %3 px")
                            .arg(edge)
                            .arg(control->rowCount())
                            .arg(control->geometry().bottom() + 1)));
}

// The program's font has a pixel size (the manager window sets it at start,
// following the scale): opening the scenario tool and each of its editor
// tabs logs no QFont warning of a font without a point size.
void TestZorSystemWindow::opensWithoutFontWarnings()
{
    struct FontGuard
    {
        QFont previous = QApplication::font();
        ~FontGuard() { QApplication::setFont(previous); }
    } fontGuard;
    QFont font = fontGuard.previous;
    font.setPixelSize(12);
    QApplication::setFont(font);
    HalcyraTest::AutoSplayRig rig;
    const QStringList types{QStringLiteral("RG.frame"), QStringLiteral("RG.top"), QStringLiteral("RG.mid")};
    Pxl::LoudspeakerSystemObject *system = rig.open(HalcyraTest::groupArrayRows(5, -2, 8, 0, types));
    QVERIFY(system);
    QStringList lines;
    {
        LogCapture log;
        ZorSystemWindow window(services(rig), ScenarioWindowParts::standard());
        window.setStyleSheet(loadApplicationStyle(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabWidget *tabs = window.editorTabs();
        for (int i = 0; i < tabs->count(); ++i) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            LabelFit::settle(&window);
        }
        emit window.sideView()->deviceDoubleClicked(system);
        LabelFit::settle(&window);
        lines = log.lines();
    }
    const QStringList fontWarnings = lines.filter(QStringLiteral("QFont::"));
    QVERIFY2(fontWarnings.isEmpty(), qPrintable(fontWarnings.join(QLatin1Char('\n'))));
}

// The tour of the README, step 5, through the program: a new scenario with
// the demo definition installed and the programme signals the manager hands
// the scenario tool (a new scenario plays pink noise), the "Line" added, a new
// rectangular audience area, the simulation switched on and the band set to
// "broadband". The area's map and listener positions in front of the line
// read what the README says (its figures are rounded to 0.1 dB), and the
// listeners' levels agree with a NumPy model of the definition's sources.
void TestZorSystemWindow::tourShowsTheReadmesFigures()
{
    DemoScenario demo(m_registry.get());
    QVERIFY(demo.ok());
    Pxl::ScenarioDbManager *scenario = demo.scenario.get();
    {
        ZorSystemWindow window(demo.services(), ScenarioWindowParts::standard());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // As the add dialog adds the chosen system.
        const int line = scenario->devicesModel()->addLoudspeakerSystem(QStringLiteral("kv.demo.line"),
                                                                          QStringLiteral("Line"));
        QVERIFY(line >= 0);
        auto *listeners = qobject_cast<Pxl::ListenerObjectsModel *>(scenario->listenerObjectsModel());
        QVERIFY(listeners);
        QAction *addArea = nullptr;
        QAction *addPosition = nullptr;
        for (QAction *action : window.listenerActions()) {
            if (action->objectName() == QLatin1String("addRectangularAreaAction"))
                addArea = action;
            if (action->objectName() == QLatin1String("addListenerPositionAction"))
                addPosition = action;
        }
        QVERIFY(addArea && addPosition);
        addArea->trigger();
        QTRY_COMPARE(listeners->rowCount(), 1);
        Pxl::ListenerObject *area = listeners->listenerObjectAt(0);
        QVERIFY(area);
        auto *signalBox = window.topView()->findChild<QComboBox *>(QStringLiteral("signalBox"));
        auto *bandType = window.topView()->findChild<QComboBox *>(QStringLiteral("bandTypeBox"));
        QVERIFY(signalBox && bandType);
        signalBox->setCurrentIndex(signalBox->findText(QStringLiteral("Simulation On")));
        bandType->setCurrentIndex(bandType->findText(QStringLiteral("broadband")));
        ListenerAreaPlotItem *item = window.topView()->areaItem(area);
        QVERIFY(item);
        QTRY_VERIFY_WITH_TIMEOUT(!item->mapPasses()->isRunning() && item->raster().valueMatrix().size() > 0
                                     && !item->showsMapOfAnotherBand()
                                     && item->raster().valueMatrix().size() % item->rasterColumns() == 0
                                     && item->raster().numColumns() == item->rasterColumns(),
                                 180000);
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -lowest;
        for (const double level : item->raster().valueMatrix()) {
            if (std::isfinite(level)) {
                lowest = std::min(lowest, level);
                highest = std::max(highest, level);
            }
        }
        qInfo("area map %.2f .. %.2f dB", lowest, highest);
        QStringList wrong;
        if (!(std::abs(lowest - 110.5) < 0.06 && std::abs(highest - 124.7) < 0.06))
            wrong << QStringLiteral("map %1 .. %2 dB").arg(lowest).arg(highest);

        // Listener positions in front of the line, at its height above the
        // floor as the new position has it.
        auto *system = qobject_cast<Pxl::LoudspeakerSystemObject *>(scenario->devicesModel()->deviceObjectAt(
            scenario->devicesModel()->rowCount() - 1));
        QVERIFY(system);
        const QVector3D source = system->position();
        struct Reading
        {
            double distance;
            double level;
        };
        const Reading readings[] = {{1.0, 124.7}, {3.0, 121.7}, {5.0, 118.7}, {9.5, 113.5}};
        QJsonArray listenerPoints;
        QVector<double> shownLevels;
        for (const Reading &reading : readings) {
            addPosition->trigger();
            Pxl::ListenerObject *object = listeners->listenerObjectAt(listeners->rowCount() - 1);
            auto *position = qobject_cast<Pxl::ListenerPosition *>(object);
            QVERIFY(position);
            position->setValue(QStringLiteral("pos_x"), double(source.x()) + reading.distance);
            position->setValue(QStringLiteral("pos_y"), double(source.y()));
            auto *simulation = qobject_cast<Pxl::Simulation *>(scenario->simulation());
            QVERIFY(simulation);
            const QFuture<double> expected = simulation->splAt(position->position());
            QTRY_VERIFY_WITH_TIMEOUT(expected.isFinished(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(
                std::abs(position->value(QStringLiteral("calc.spl_total")).toDouble() - expected.result()) < 1e-6,
                60000);
            const double shown = position->value(QStringLiteral("calc.spl_total")).toDouble();
            qInfo("listener at %.1f m (%.2f, %.2f, %.2f): %.2f dB", reading.distance, double(position->position().x()),
                  double(position->position().y()), double(position->position().z()), shown);
            if (!(std::abs(shown - reading.level) < 0.06))
                wrong << QStringLiteral("%1 m: %2 dB").arg(reading.distance).arg(shown);
            listenerPoints.append(QJsonArray{double(position->position().x()), double(position->position().y()),
                                             double(position->position().z())});
            shownLevels.append(shown);
        }

        // The same levels worked out from the definition's sources alone:
        // the boxes' radiators where the model places them, the listeners,
        // and NumPy for the filters, the limit and the radiation. Within
        // 1.5 dB: the reference models pink noise as 1/f from 20 Hz instead
        // of reading the signal's file.
        const Pxa::AudioSystem::Speaker speaker = qobject_cast<Pxl::Simulation *>(scenario->simulation())
                                                      ->currentSystem()
                                                      .speakers.value(line);
        QJsonArray elements;
        for (const Pxa::CompositeRadiatorPtr &box : speaker.radiators()) {
            for (const std::unique_ptr<Pxa::Radiator> &member : box->radiators()) {
                const auto toRoom = [&](const Pxa::Point &p) {
                    return speaker.placement().toParent(box->placement().toParent(member->placement().toParent(p)));
                };
                const Pxa::Point at = toRoom({0.0, 0.0, 0.0});
                const Pxa::Point ahead = toRoom({1.0, 0.0, 0.0});
                elements.append(QJsonObject{{QStringLiteral("position"), QJsonArray{at.x, at.y, at.z}},
                                            {QStringLiteral("axis"),
                                             QJsonArray{ahead.x - at.x, ahead.y - at.y, ahead.z - at.z}}});
            }
        }
        const QString tree = qEnvironmentVariable("HALCYRA_SOURCE_DIR");
        const HalcyraTest::PythonOracleOutput oracle = HalcyraTest::runPythonOracle(
            tree + QStringLiteral("/tests/gui/scenario/tour_level_reference.py"),
            QJsonDocument(QJsonObject{
                {QStringLiteral("definition"), tree + QStringLiteral("/tests/support/dsdsources/kv.demo.json")},
                {QStringLiteral("elements"), elements},
                {QStringLiteral("listeners"), listenerPoints}}));
        QVERIFY2(oracle.error.isEmpty(), qPrintable(oracle.error));
        const QJsonArray expected = oracle.json.object().value(QStringLiteral("levels")).toArray();
        QCOMPARE(expected.size(), shownLevels.size());
        QCOMPARE(oracle.json.object().value(QStringLiteral("limit")).toString(), QStringLiteral("speaker power"));
        for (int i = 0; i < shownLevels.size(); ++i) {
            qInfo("listener %d: the program %.2f dB, the reference %.2f dB", i, shownLevels.at(i),
                  expected.at(i).toDouble());
            if (!(std::abs(shownLevels.at(i) - expected.at(i).toDouble()) < 1.5))
                wrong << QStringLiteral("listener %1: %2 dB, the reference %3 dB")
                             .arg(i)
                             .arg(shownLevels.at(i))
                             .arg(expected.at(i).toDouble());
        }
        settleForScreenshot(&window);
        SAVE_SCREENSHOT(&window, QStringLiteral("zorsystemwindow_tour_step5"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
}

HALCYRA_WIDGET_TEST_MAIN(TestZorSystemWindow)
#include "tst_zorsystemwindow.moc"
