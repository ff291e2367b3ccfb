/*
 * Runs the creator window through a user's whole work: adding controls, connecting them to
 * channels, installing the controller on demo amplifiers, saving and loading files, and leaving
 * with unsaved changes. Each test gets new device and controller managers, two amplifiers with one
 * active channel each, and a shown window. A recording prompter stands in for message boxes and
 * file dialogs: a test sets the answer first, triggers the action and then reads what was asked.
 * The tests act mostly through clicks and keys and check the widgets, the definition model and the
 * controllers stored in the amplifiers.
 */
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include "common/style/applicationstyle.h"
#include "common/views/styleduserpresetdecorations.h"
#include "cuscon/creator/cusconcreatorwindow.h"
#include "cuscon/submission/cuscondefinitionsubmitdialog.h"
#include "pxl/core/metatypes.h"
#include "pxa/repo/presetfunctions.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/rowcommand.h"
#include "pxl/cuscon/channeloverview.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/modeldecorations.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/demodevices/amp2mockdevice.h"
#include "pxl/sync/syncmanageramp2.h"
#include "pxl/cuscon/cusconfile.h"
#include "support/contrast.h"
#include "support/cusconstore.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"


namespace {

// The window title without unsaved changes. With unsaved changes the window appends an asterisk,
// so the tests read the editing state from the title.
const QString title = QStringLiteral("Custom Controller Creator");

// Counts what the amplifier itself holds, so an installation is checked at its target and not by
// what the dialog reports. The cast is unchecked: the device has to be an Amp2MockDevice.
int storedControllers(Pxa::Device *device)
{
    return int(static_cast<Pxl::Amp2MockDevice *>(device)->cusCons().entries().size());
}

// The amplifier's live preset as the device holds it, with input 0 feeding
// output 0 and no other input feeding an output.
bool routeFirstInput(Pxl::DeviceManager *manager, Pxa::MockDevice *device)
{
    // Without a sync manager of this type, or without a live preset, the function returns false
    // and the check in init() fails the test.
    auto *sync = qobject_cast<Pxl::SyncManagerAmp2 *>(manager->syncManager(device));
    Pxa::DPreset *preset = sync ? sync->livePreset() : nullptr;
    if (!preset)
        return false;
    // The copy comes first, as it would otherwise overwrite the routing set below.
    preset->copyFrom(*static_cast<Pxl::Amp2MockDevice *>(device)->livePreset(), true);
    const Pxa::TIAddr top{"device"};
    preset->setChildCount(top, QStringLiteral("input"), 4);
    preset->setChildCount(top, QStringLiteral("output"), 4);
    // Output 0 refers to input 0. Outputs 1 to 3 get 255, which lies outside the four inputs 0 to
    // 3. Each amplifier thus has one active channel, and the tests count on two in total.
    for (int o = 0; o < 4; ++o)
        preset->setValue(Pxa::TIAddr{"device", "output", o}.child(QStringLiteral("input-ref")), o == 0 ? 0 : 255);
    return true;
}

} // namespace

// The creator window over demo amplifiers, driven through its widgets.
class TestCusConCreatorWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void designAndInstallGainAndMute();
    void keysInstallAndClose_data();
    void keysInstallAndClose();
    void proposedControlNames();
    void unconnectedNameReadsOnTheSelectedRow();
    void addControlLimit();
    void buttonCellsRunTheirCommand_data();
    void buttonCellsRunTheirCommand();
    void eqControlGetsDefaultBands();
    void saveAndLoadFile_data();
    void saveAndLoadFile();
    void unreadableFile();
    void closeQuestion_data();
    void closeQuestion();
    void loadButtonAsksBeforeReplacing();
    void syncDemandsWhileShown();

private:
    // Searches the whole window and gives null if the name or the type doesn't match. Widgets
    // inside a definition page are looked up from the stack's current page instead, so that the
    // one on show is used.
    template<typename T> T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    void addControl(int type, const QString &name = QString());
    // A click on the cell, as a user clicks a table's button cell.
    static void clickCell(QTableView *table, int row, int column);

    // Created once in initTestCase() and used by all tests. The members after it are built again
    // for every test, except for the prompter pointer, which is just set anew.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<Pxl::DeviceManager> m_deviceManager;
    std::unique_ptr<Pxl::Cus::Manager> m_manager;
    std::vector<std::unique_ptr<Pxa::MockDevice>> m_amps;
    std::unique_ptr<CusConCreatorWindow> m_window;
    // Not owned: the installed prompter belongs to PxaGui::Prompter. The pointer is valid from
    // init() to cleanup().
    RecordingPrompter *m_prompter = nullptr;
};

void TestCusConCreatorWindow::initTestCase()
{
    Pxl::registerMetaTypes();
    // Lets a signal argument of this type be stored in a QVariant, which QSignalSpy needs in order
    // to record it.
    qRegisterMetaType<CusConDefinitionSubmitDialog::Result>();
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
    // Installed for the whole process before the first window exists, so that every model shown in
    // the tests uses the styled decorations.
    Pxl::Cus::ModelDecorations::install(std::make_shared<const PxaGui::StyledCusConModelDecorations>());
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

// Builds from the bottom up: device manager, controller manager, amplifiers, prompter, window. The
// window comes last because it uses both managers and may ask the prompter.
void TestCusConCreatorWindow::init()
{
    m_deviceManager = std::make_unique<Pxl::DeviceManager>(m_registry.get(), QHostAddress::LocalHost, nullptr, 9);
    m_manager = std::make_unique<Pxl::Cus::Manager>(m_deviceManager.get());
    m_amps = demoAmplifiers(m_registry.get(), m_deviceManager.get(), 2);
    for (const auto &amp : m_amps) {
        // Going online needs the event loop, so this waits for it. The routing is set only
        // afterwards, on the sync manager that the device manager then has for the amplifier.
        QTRY_VERIFY(amp->isOnline());
        QVERIFY(routeFirstInput(m_deviceManager.get(), amp.get()));
    }
    auto prompter = std::make_unique<RecordingPrompter>();
    // The plain pointer is taken before ownership moves to install(), as the unique_ptr is empty
    // after that.
    m_prompter = prompter.get();
    PxaGui::Prompter::install(std::move(prompter));
    m_window = std::make_unique<CusConCreatorWindow>(m_deviceManager.get(), m_manager.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestCusConCreatorWindow::cleanup()
{
    // The window goes first, as it works with both managers and the prompter. Installing null
    // drops the recording prompter, so the plain pointer is cleared with it.
    m_window.reset();
    PxaGui::Prompter::install(nullptr);
    m_prompter = nullptr;
    m_manager.reset();
    // The application keeps running between the tests, so the manager is told to shut down by hand
    // before it is deleted. The amplifiers follow after it.
    m_deviceManager->onAboutToQuit();
    m_deviceManager.reset();
    m_amps.clear();
}

// Adds a control as a user would. The type is used directly as the index in the combo box, so the
// entries have to be in the order of the type values. An empty name leaves the proposed one in
// place.
void TestCusConCreatorWindow::addControl(int type, const QString &name)
{
    child<QComboBox>("controlTypeBox")->setCurrentIndex(type);
    auto *edit = child<QLineEdit>("controlNameEdit");
    if (!name.isEmpty()) {
        // Selecting all makes the typed text replace the proposal. Typing, unlike setText(), also
        // counts as an edit by the user, which is what turns the automatic name off.
        edit->selectAll();
        QTest::keyClicks(edit, name);
    }
    QTest::mouseClick(button("addControlButton"), Qt::LeftButton);
}

// Follows a whole design from the empty window to the installed controller: two controls over all
// active channels, then the question, the installation and the summary.
void TestCusConCreatorWindow::designAndInstallGainAndMute()
{
    auto *warning = child<QLabel>("warningLabel");
    auto *ok = button("okButton");
    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(warning->text(), QStringLiteral("To create a Custom Controller, start by adding controls and connecting "
                                             "them to device parameters."));
    QVERIFY(!ok->isEnabled());
    QVERIFY(!button("replaceCusConButton")->isVisible());
    QCOMPARE(ok->text(), QStringLiteral("Create Controller"));

    auto *name = child<QLineEdit>("controllerNameEdit");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Stage"));
    // The property tells a proposed name from a typed one. It turns false on typing and true again
    // once the controller is installed and a new name is proposed.
    QVERIFY(!name->property("isAutomatic").toBool());
    QCOMPARE(m_window->windowTitle(), title + QLatin1Char('*'));

    // A gain over every channel of both amplifiers, then a mute over the same.
    addControl(Pxa::Gain);
    auto *table = child<QTableView>("controlsList");
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("My Gain Ctl  1"));
    // The new control is selected right away, so the stack below already shows its page without a
    // further click.
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 0);
    auto *stack = child<QStackedWidget>("controlDefinitionStack");
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("definitionPageMulti"));
    QVERIFY(stack->isEnabled());
    auto *addAll = stack->currentWidget()->findChild<QPushButton *>(QStringLiteral("addAllButton"));
    // The channel list may fill a little after the page appears, so the test waits for the button
    // before it clicks.
    QTRY_VERIFY(addAll->isEnabled());
    QTest::mouseClick(addAll, Qt::LeftButton);

    addControl(Pxa::Mute, QStringLiteral("Silence"));
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("Silence"));
    // This is the same button object as for the gain, so both types have to share one page. Every
    // channel was used up for the gain. That the button is enabled again shows the page now works
    // on the mute's own connections.
    QTRY_VERIFY(addAll->isEnabled());
    QTest::mouseClick(addAll, Qt::LeftButton);

    // Both controls have connections now, so the warning is gone and the controller can be
    // created.
    QTRY_VERIFY(ok->isEnabled());
    QCOMPARE(warning->text(), QString());
    const QString devices = child<QLineEdit>("devicesListEdit")->text();
    for (const auto &amp : m_amps)
        QVERIFY2(devices.contains(amp->displayName()), qPrintable(devices));
    QVERIFY(button("replaceDeviceButton")->isEnabled());
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("cuscon_creator_design"));

    CusConDefinitionSubmitDialog *dialog = m_window->submitDialog();
    // Created before the click, so that no signal is missed. The count of 1 below also shows that
    // two amplifiers lead to one completion, not one each.
    QSignalSpy completed(dialog, &CusConDefinitionSubmitDialog::completed);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(dialog->currentStateName(), QStringLiteral("query"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("qpOkButton")), Qt::LeftButton);
    // Installing on two devices may take longer than the five seconds QTRY_COMPARE waits by
    // default.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->currentStateName(), QStringLiteral("done"), 10000);
    QCOMPARE(completed.count(), 1);
    for (const auto &amp : m_amps)
        QCOMPARE(storedControllers(amp.get()), 1);
    // Installed: the editing state is clean and the next name is proposed.
    QCOMPARE(m_window->windowTitle(), title);
    QVERIFY(name->property("isAutomatic").toBool());
    QVERIFY(name->text().startsWith(QStringLiteral("CusCon ")));
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("cuscon_creator_installed"));

    // Closing the summary of a finished installation closes the creator as well.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(!m_window->isVisible());
}

// Without a mouse in the creator itself: on the question over the creator
// ("Do it!"), Return or Enter where the focus is installs the controller,
// and on the summary closes the creator. The creator is a dialog whose own
// default button must not take the key.
void TestCusConCreatorWindow::keysInstallAndClose_data()
{
    QTest::addColumn<int>("key");
    // Qt reports the main key and the keypad key with different codes, so both are tested.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestCusConCreatorWindow::keysInstallAndClose()
{
    QFETCH(int, key);
    // Without an active window no widget has the keyboard focus, and the presses below would have
    // no target.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    addControl(Pxa::Gain);
    auto *addAll = child<QStackedWidget>("controlDefinitionStack")
                       ->currentWidget()
                       ->findChild<QPushButton *>(QStringLiteral("addAllButton"));
    QVERIFY(addAll);
    QTRY_VERIFY(addAll->isEnabled());
    QTest::mouseClick(addAll, Qt::LeftButton);
    auto *ok = button("okButton");
    QTRY_VERIFY(ok->isEnabled());
    CusConDefinitionSubmitDialog *dialog = m_window->submitDialog();
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(dialog->currentStateName(), QStringLiteral("query"));
    // Sends the key to whatever really has the focus and checks first that this is the dialog or a
    // widget inside it. A failed check leaves just the lambda, so the comparisons after each call
    // still run.
    const auto press = [&] {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && (focus == dialog || dialog->isAncestorOf(focus)),
                 qPrintable(focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ')
                                        + focus->objectName()
                                  : QStringLiteral("no focus")));
        QTest::keyClick(focus, Qt::Key(key));
    };
    press();
    // Compared without waiting: the key itself has to start the installation, before further
    // events are processed.
    QCOMPARE(dialog->currentStateName(), QStringLiteral("installing"));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->currentStateName(), QStringLiteral("done"), 30000);
    for (const auto &amp : m_amps)
        QCOMPARE(storedControllers(amp.get()), 1);
    // The same key now meets the summary, where it closes the creator instead of installing again.
    press();
    QTRY_VERIFY(!m_window->isVisible());
}

// Covers the name proposals and the rule for duplicates. Proposals are numbered per type: after
// two mutes the next mute is number 3, while the first delay is number 1.
void TestCusConCreatorWindow::proposedControlNames()
{
    addControl(Pxa::Mute);
    addControl(Pxa::Mute);
    auto *edit = child<QLineEdit>("controlNameEdit");
    QCOMPARE(edit->text(), QStringLiteral("My Mute Button  3"));
    child<QComboBox>("controlTypeBox")->setCurrentIndex(Pxa::Delay);
    QCOMPARE(edit->text(), QStringLiteral("My Delay Ctl  1"));
    // A typed name is kept when the type changes.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Mine"));
    child<QComboBox>("controlTypeBox")->setCurrentIndex(Pxa::Gain);
    QCOMPARE(edit->text(), QStringLiteral("Mine"));

    // Names are unique per type only.
    addControl(Pxa::Gain, QStringLiteral("Main"));
    // Adding a control puts a new proposal into the edit, so the name is typed again here. With
    // the type still Gain it clashes with the control just added. Switching to Delay is enough to
    // allow the same text.
    child<QComboBox>("controlTypeBox")->setCurrentIndex(Pxa::Gain);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Main"));
    QVERIFY(!button("addControlButton")->isEnabled());
    child<QComboBox>("controlTypeBox")->setCurrentIndex(Pxa::Delay);
    QVERIFY(button("addControlButton")->isEnabled());
}

// A control not connected yet names itself in the alert colour; on the
// selected row too its name reads by 4.5:1 at least against the row (the
// selection's green left 1.6:1). Read from the drawn pixels: the cell's
// ground at its right end and its most distinct pixel, the text's own colour.
void TestCusConCreatorWindow::unconnectedNameReadsOnTheSelectedRow()
{
    addControl(Pxa::Gain);
    auto *table = child<QTableView>("controlsList");
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 0);
    const QModelIndex name = table->model()->index(0, Pxl::Cus::DefinitionModel::NameColumn);
    // The model flags the name cell while the control has no connection. Without the flag there
    // would be no alert colour to measure.
    QVERIFY(name.data(Pxl::AlertWhenSelectedRole).toBool());
    // Taken from the viewport, so that the cell rectangle from visualRect() fits the image without
    // an offset.
    const QImage image = table->viewport()->grab().toImage();
    SAVE_SCREENSHOT(table, QStringLiteral("cuscon_creator_unconnected_selected"));
    // Four pixels are left out on each side to keep borders and grid lines from being taken for
    // text.
    const QRect cell = table->visualRect(name).adjusted(4, 4, -4, -4);
    QVERIFY(cell.isValid());
    using HalcyraTest::contrastRatio;
    const QColor ground = image.pixelColor(QPoint(cell.right(), cell.center().y()));
    // Starts with the ground itself, a ratio of 1:1, so the first differing pixel replaces it.
    // Smoothed glyph edges lie between the two colours, and the largest ratio therefore belongs to
    // the solid part of a letter.
    QColor text = ground;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (contrastRatio(pixel, ground) > contrastRatio(text, ground))
                text = pixel;
        }
    }
    // 4.5:1 is the WCAG AA minimum for text of normal size. If no text were drawn, the ratio would
    // stay at 1 and the check would fail.
    QVERIFY2(contrastRatio(text, ground) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                                .arg(text.name(), ground.name())
                                                                .arg(contrastRatio(text, ground), 0, 'f', 2)));
}

// Approaches the limit from below: the button still works with one place left, is off at the
// limit, and comes back when a control is removed.
void TestCusConCreatorWindow::addControlLimit()
{
    auto *add = button("addControlButton");
    // The button carries the accent style while the list is empty, pointing to the first step, and
    // loses it once there are controls.
    QCOMPARE(add->property("ver4_style").toString(), QStringLiteral("accent"));
    for (int i = 0; i < CusConCreatorWindow::MaxControls - 1; ++i)
        addControl(Pxa::Gain);
    QVERIFY(add->isEnabled());
    QCOMPARE(add->property("ver4_style").toString(), QString());
    addControl(Pxa::Gain);
    QCOMPARE(m_window->definitionModel()->rowCount(), CusConCreatorWindow::MaxControls);
    QVERIFY(!add->isEnabled());
    clickCell(child<QTableView>("controlsList"), 0, Pxl::Cus::DefinitionModel::RemoveColumn);
    QCOMPARE(m_window->definitionModel()->rowCount(), CusConCreatorWindow::MaxControls - 1);
    QVERIFY(add->isEnabled());
}

// Clicks the middle of a cell, with row and column as the view's own model counts them. A failed
// check for the table returns from this helper alone, not from the calling test.
void TestCusConCreatorWindow::clickCell(QTableView *table, int row, int column)
{
    QVERIFY(table);
    const QModelIndex cell = table->model()->index(row, column);
    // A cell scrolled out of view has its rectangle outside the viewport, and the click would miss
    // it.
    table->scrollTo(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
}

void TestCusConCreatorWindow::buttonCellsRunTheirCommand_data()
{
    // A row names the table to click, the column of its button, the text expected on it, the table
    // that has to change and that table's row count afterwards.
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<int>("rows");
    // The creator's button cells: each model offers its command, the click
    // hands it back. One control with one of the two active channels.
    QTest::newRow("add channel") << "channelsTable" << int(Pxl::Cus::ChannelOverview::AddColumn)
                                 << "Add" << "connsTable" << 2;
    QTest::newRow("remove connection") << "connsTable" << int(Pxl::Cus::ConnectionModel::RemoveColumn)
                                       << "Remove" << "connsTable" << 0;
    QTest::newRow("remove control") << "controlsList" << int(Pxl::Cus::DefinitionModel::RemoveColumn)
                                    << "Remove Control" << "controlsList" << 0;
}

void TestCusConCreatorWindow::buttonCellsRunTheirCommand()
{
    QFETCH(QString, clicked);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, changed);
    QFETCH(int, rows);
    addControl(Pxa::Gain);
    // Added through the model rather than by a click, so that each case starts alike: one channel
    // connected, one still available, one control. Adding then takes the connections from 1 to 2,
    // and removing takes them to 0.
    m_window->definitionModel()->connectionModel(0)->addConnection({m_amps.at(0)->uniqueId(), Pxa::inputAddress(0)});
    // The connection tables of the page the selected control shows.
    QWidget *page = child<QStackedWidget>("controlDefinitionStack")->currentWidget();
    // The list of controls lies outside the definition pages and is searched from the window. The
    // channel and connection tables are taken from the page on show.
    const auto table = [this, page](const QString &name) {
        return name == QLatin1String("controlsList") ? child<QTableView>("controlsList")
                                                     : page->findChild<QTableView *>(name);
    };
    QTableView *clickedTable = table(clicked);
    QTableView *changedTable = table(changed);
    QVERIFY(clickedTable && changedTable);
    QTRY_COMPARE(table(QStringLiteral("channelsTable"))->model()->rowCount(), 1);
    QCOMPARE(table(QStringLiteral("connsTable"))->model()->rowCount(), 1);
    QCOMPARE(table(QStringLiteral("controlsList"))->model()->rowCount(), 1);
    const QModelIndex cell = clickedTable->model()->index(0, column);
    // The cell describes its button as data: one role asks for a button, the other holds the
    // command with its text. Both are checked before the click, so a failure tells a missing offer
    // from a command that does nothing.
    QCOMPARE(cell.data(Pxl::EditorTypeRole).toString(), QStringLiteral("button"));
    QCOMPARE(cell.data(Pxl::ButtonActionRole).value<Pxl::RowCommand>().text, text);
    QVERIFY(clickedTable->isVisible() && !clickedTable->isColumnHidden(column));
    // The data tag becomes part of the file name with its spaces replaced, such as
    // cuscon_creator_before_add_channel, so the cases don't overwrite each other.
    SAVE_SCREENSHOT(m_window.get(), QStringLiteral("cuscon_creator_before_%1")
                                        .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    clickCell(clickedTable, 0, column);
    QCOMPARE(changedTable->model()->rowCount(), rows);
}

// A gain is added next to the equalizer to show that the five default bands depend on the type:
// the gain has none.
void TestCusConCreatorWindow::eqControlGetsDefaultBands()
{
    addControl(Pxa::EqParametric);
    addControl(Pxa::Gain);
    const Pxl::Cus::DefinitionModel *model = m_window->definitionModel();
    QCOMPARE(model->control(0).control.type, Pxa::EqParametric);
    QCOMPARE(model->control(0).control.defaultValueEq.bandCount(), 5);
    QCOMPARE(model->control(1).control.defaultValueEq.bandCount(), 0);
    auto *table = child<QTableView>("controlsList");
    // The gain was added last and is selected, so row 0 has to be selected before the equalizer's
    // page comes up.
    table->selectRow(0);
    QCOMPARE(child<QStackedWidget>("controlDefinitionStack")->currentWidget()->objectName(),
             QStringLiteral("definitionPageEq"));
}

void TestCusConCreatorWindow::saveAndLoadFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // A name without an extension gets .hycd on saving, while a typed extension such as .json is
    // kept.
    QTest::newRow("no extension") << "stage" << "stage.hycd";
    QTest::newRow("own extension") << "stage.json" << "stage.json";
}

// Saves a design, empties the window, loads the file again and compares. The controller name
// contains a slash on purpose: it must not reach the proposed file name, yet has to come back
// unchanged from the file.
void TestCusConCreatorWindow::saveAndLoadFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto *name = child<QLineEdit>("controllerNameEdit");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Stage/Left"));
    addControl(Pxa::Gain, QStringLiteral("Level"));
    addControl(Pxa::EqParametric);
    QCOMPARE(m_window->windowTitle(), title + QLatin1Char('*'));

    // The answer has to be set before the click, as the prompter gives it while the click is being
    // handled.
    m_prompter->fileAnswer = dir.filePath(typed);
    QTest::mouseClick(button("saveButton"), Qt::LeftButton);
    QCOMPARE(m_prompter->fileDialogs.size(), 1);
    QCOMPARE(m_prompter->fileDialogs.at(0).caption, QStringLiteral("Save Custom Controller to File..."));
    QCOMPARE(m_prompter->fileDialogs.at(0).filter, QStringLiteral("Custom Controller (*.hycd)"));
    // The proposed file name has the slash replaced by an underscore. Just the end is compared, as
    // the folder depends on the machine.
    QVERIFY(m_prompter->fileDialogs.at(0).directory.endsWith(QStringLiteral("/Stage_Left")));
    QVERIFY(QFileInfo::exists(dir.filePath(written)));
    QCOMPARE(m_window->windowTitle(), title);

    // Empties the design, so that the controls found after loading can only come from the file. It
    // also leaves no unsaved changes, which is why loading asks no question below.
    m_window->startOver();
    QCOMPARE(m_window->definitionModel()->rowCount(), 0);
    m_prompter->fileAnswer = dir.filePath(written);
    QTest::mouseClick(button("loadButton"), Qt::LeftButton);
    QCOMPARE(m_prompter->fileDialogs.size(), 2);
    QCOMPARE(m_prompter->fileDialogs.at(1).caption, QStringLiteral("Load Custom Controller from File..."));
    // The load dialog starts in the folder of the file saved before.
    QCOMPARE(m_prompter->fileDialogs.at(1).directory, dir.path());
    QVERIFY(m_prompter->boxes.isEmpty());
    QCOMPARE(name->text(), QStringLiteral("Stage/Left"));
    const Pxl::Cus::DefinitionModel *model = m_window->definitionModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->control(0).control.name, QByteArray("Level"));
    QCOMPARE(model->control(1).control.defaultValueEq.bandCount(), 5);
    QCOMPARE(m_window->windowTitle(), title);
}

// A file that can't be parsed leads to one critical message naming the path. The file is closed
// before loading, so that its content is on disk when it is read.
void TestCusConCreatorWindow::unreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.hycd"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not a controller");
    file.close();
    m_prompter->fileAnswer = path;
    // Has to be set up before the warning is logged. It also demands the warning: the test fails
    // if no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not readable")));
    QTest::mouseClick(button("loadButton"), Qt::LeftButton);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(m_prompter->boxes.at(0).title, QStringLiteral("Unreadable Custom Controller"));
    QCOMPARE(m_prompter->boxes.at(0).text,
             QStringLiteral("The file \"%1\" could not be read as a Custom Controller definition.").arg(path));
}

void TestCusConCreatorWindow::closeQuestion_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    // Every way out asks the same question.
    for (const char *way : {"close", "cancel button", "escape"}) {
        QTest::addRow("%s, cancel keeps it open", way) << QString::fromLatin1(way) << int(QMessageBox::Cancel) << false;
        QTest::addRow("%s, discard closes it", way) << QString::fromLatin1(way) << int(QMessageBox::Discard) << true;
    }
}

// Leaves a window with unsaved changes in the given way. Each way has to end in exactly one
// question, so a path that asks twice fails as well as one that doesn't ask.
void TestCusConCreatorWindow::closeQuestion()
{
    QFETCH(QString, way);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    addControl(Pxa::Gain);
    QCOMPARE(m_window->windowTitle(), title + QLatin1Char('*'));
    m_prompter->answer = QMessageBox::StandardButton(answer);
    if (way == QLatin1String("close")) {
        m_window->close();
    } else if (way == QLatin1String("cancel button")) {
        QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    } else {
        // Escape goes to the widget that has the focus inside the window, as a real key press
        // would, or to the window itself if there is none.
        QWidget *focus = m_window->focusWidget();
        QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Escape);
    }
    if (!closed)
        SAVE_SCREENSHOT(m_window.get(), QStringLiteral("cusconcreator_kept_after_%1").arg(QString(way).replace(' ', '_')));
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.at(0).title, QStringLiteral("Save Custom Controller?"));
    QCOMPARE(m_prompter->boxes.at(0).text,
             QStringLiteral("Do you want to save the current editing state before closing this window?"));
    QCOMPARE(m_prompter->boxes.at(0).buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(m_window->isVisible(), !closed);
    // Discarding clears the unsaved mark but not the design: the one control is still in the model
    // after closing. Cancel keeps both the control and the mark.
    QCOMPARE(m_window->windowTitle(), closed ? title : title + QLatin1Char('*'));
    QCOMPARE(m_window->definitionModel()->rowCount(), 1);
}

// The creator's own "Load from File" asks before it replaces a design with
// unsaved changes; Cancel leaves the design and asks for no file.
void TestCusConCreatorWindow::loadButtonAsksBeforeReplacing()
{
    addControl(Pxa::Gain, QStringLiteral("Kept"));
    QVERIFY(m_window->isDirty());
    m_prompter->answer = QMessageBox::Cancel;
    // This path must never be used. If the window went on to a file dialog in spite of Cancel, the
    // recorded dialogs checked below would show it.
    m_prompter->fileAnswer = QStringLiteral("/nonexistent/never.hycd");
    QTest::mouseClick(button("loadButton"), Qt::LeftButton);
    QCOMPARE(m_prompter->boxes.size(), 1);
    QCOMPARE(m_prompter->boxes.at(0).title, QStringLiteral("Save Custom Controller?"));
    QVERIFY(m_prompter->fileDialogs.isEmpty());
    QVERIFY(m_window->isDirty());
    QCOMPARE(m_window->definitionModel()->rowCount(), 1);
    QCOMPARE(m_window->definitionModel()->control(0).control.name, QByteArray("Kept"));

    // Discard: the file dialog follows.
    m_prompter->answer = QMessageBox::Discard;
    m_prompter->fileAnswer.clear();
    QTest::mouseClick(button("loadButton"), Qt::LeftButton);
    // The recorder keeps its entries for the whole test, so this is the second question but the
    // first file dialog.
    QCOMPARE(m_prompter->boxes.size(), 2);
    QCOMPARE(m_prompter->fileDialogs.size(), 1);
}

// The window asks for synchronisation while it is shown, one demand per amplifier. The first check
// waits, as the demands may come after the window appears; hiding and showing have to take effect
// at once.
void TestCusConCreatorWindow::syncDemandsWhileShown()
{
    QTRY_COMPARE(m_window->syncDemandCount(), 2);
    m_window->hide();
    QCOMPARE(m_window->syncDemandCount(), 0);
    m_window->show();
    QCOMPARE(m_window->syncDemandCount(), 2);
}

// The test class is defined in this source, so its moc output is included after it.
HALCYRA_WIDGET_TEST_MAIN(TestCusConCreatorWindow)
#include "tst_cusconcreatorwindow.moc"
