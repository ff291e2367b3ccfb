/*
 * Opens the dialogs of the controller window and its window factory, one for each data row, and
 * checks that they fit the screen of that row. Each run builds a device manager, a factory, a demo
 * amplifier and the controller window, then a branch chosen by the row's window name opens the
 * dialog and leaves it in a guarded pointer. After the branches, common code waits for the dialog,
 * verifies its place on the screen and closes it. The registry and a local UDP socket are shared
 * by all rows.
 */
#include <QDir>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QUdpSocket>
#include <QVector>
#include <QWidget>
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "controller/channelfiles/logicalchannelpastedialog.h"
#include "controller/cusconn/pcglassoverlay.h"
#include "controller/demodevices/mockdevicedialog.h"
#include "controller/status/statuswidget.h"
#include "controller/status/systeminfodialog.h"
#include "controller/window/controllerwindow.h"
#include "controller/window/klconwindowfactory.h"
#include "controller/wizard/addchannelwizarddirect.h"
#include "controller/wizard/confirmdeletexoversdialog.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/tiaddr.h"
#include "pxl/core/metatypes.h"
#include "pxl/definitions/dsdddfacadesma2.h"
#include "pxl/devicemanager/devicemanager.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/rules/presetaddresses.h"
#include "pxl/sync/devicexoverpresets.h"
#include "pxl/sync/presetprovidersma2.h"
#include "pxl/sync/syncmanageramp2.h"
#include "support/amp2rigs.h"
#include "support/screenfitrow.h"
#include "support/widgettestmain.h"
#include "support/xoverpresetfixture.h"

using TarnixCon::ControllerWindow;

namespace {

// Channels "Main" (outputs 1 and 2) and "Sub" (output 3); output 4 is free
// for a new channel.
void threeOutputsInUse(Pxa::DPreset &p)
{
    // The loop below also stops at the preset's number of inputs, so a smaller device simply gets
    // fewer names.
    const QStringList names{QStringLiteral("Main"), QStringLiteral("Sub")};
    for (int n = 0; n < names.size() && n < Pxl::inputCount(p); ++n)
        p.setValue(Pxa::inputAddress(n).child(QStringLiteral("name")), names.at(n));
    // The input each output takes its signal from, counted from 0: outputs 0 and 1 belong to
    // "Main", output 2 to "Sub". 255 leaves output 3 without an input, which the "add channel" row
    // relies on.
    const QList<int> refs{0, 0, 1, 255};
    for (int o = 0; o < refs.size(); ++o) {
        p.setValue(Pxl::outputAddr(o).child(QStringLiteral("input-ref")), refs.at(o));
        p.setValue(Pxl::outputAddr(o).child(QStringLiteral("speaker-component-channel-id")), 0);
    }
}

} // namespace

// The controller window's dialogs and those the window factory opens for the
// manager and the scenario tool fit a laptop screen of 1366 x 768 at 125 %
// with their buttons on the screen (and a full HD screen at 100 %), each
// opened over a demo amplifier as the user opens it.
class TestControllerScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        Pxl::registerMetaTypes();
        m_registry =
            std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
        initApplicationStyle(QString());
        // Bound to port 0, so the system picks a free port on the loopback address. The port goes
        // to every device manager below; nothing reads from the socket, so whatever is sent there
        // stays unanswered. It has to stay open for all rows.
        m_silentPort = std::make_unique<QUdpSocket>();
        QVERIFY(m_silentPort->bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    void dialogsFitTheScreen_data()
    {
        // These names have to match the strings compared in dialogsFitTheScreen. One without a
        // branch leaves the pointer null, and the row fails with its name.
        HalcyraTest::addWindowScreenRows({"system info", "add channel", "input settings", "output settings",
                                          "demo devices", "speaker preset browser", "paste channel",
                                          "delete speaker presets"});
    }

    void dialogsFitTheScreen()
    {
        QFETCH(QString, window);
        const HalcyraTest::ScreenFitRow row;
        QWidget managerWindow;
        managerWindow.setStyleSheet(loadApplicationStyle(&managerWindow));
        Pxl::DeviceManager devices(m_registry.get(), QHostAddress(QHostAddress::LocalHost), nullptr,
                                   m_silentPort->localPort());
        // Runs onAboutToQuit on every way out, also when a failing QVERIFY returns early. Being
        // declared right after the manager and before the factory, the rig and the controller
        // window, it acts once these are gone and just before the manager itself is destroyed.
        struct Quit
        {
            Pxl::DeviceManager *devices;
            ~Quit() { devices->onAboutToQuit(); }
        } quit{&devices};
        KlConWindowFactory factory(m_registry.get(), nullptr, nullptr, nullptr, &devices, nullptr, &managerWindow);
        factory.setStyleSheet(managerWindow.styleSheet());
        // The preset function leaves one output free, so that the controller window has room for
        // another channel.
        DemoAmp2 rig(m_registry.get(), threeOutputsInUse);
        QVERIFY(rig.inStep());
        ControllerWindow controller(m_registry.get(), rig.manager.get(), nullptr, &factory, nullptr, nullptr);
        HalcyraTest::ScreenFitRow::show(&controller, HalcyraTest::ProgramStyle::Application);
        controller.glassOverlay()->hide();
        // Turns the row's name into one for the results: "system info" becomes
        // "controller_system_info".
        const QString name = QStringLiteral("controller_") + window.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
        // Becomes null by itself when the dialog is deleted, so the check after the branches never
        // touches a dead widget.
        QPointer<QWidget> shown;
        if (window == "system info") {
            QTest::mouseClick(controller.findChild<QPushButton *>(QStringLiteral("moreDetailsButtons")), Qt::LeftButton);
            shown = controller.statusWidget()->systemInfoDialog();
        } else if (window == "add channel") {
            // The button is enabled only because one output is still free; a click on a disabled
            // button would do nothing, and the wait below would run out.
            QVERIFY(controller.addChannelButton()->isEnabled());
            QTest::mouseClick(controller.addChannelButton(), Qt::LeftButton);
            // The lookup is repeated on each try, so the pointer holds the very wizard that ended
            // the wait.
            QTRY_VERIFY((shown = controller.findChild<TarnixCon::AddChannelWizardDirect *>()));
        } else if (window == "input settings") {
            shown = factory.openInputSettingsFor(rig.manager.get(), &controller);
        } else if (window == "output settings") {
            const Pxl::DeviceXoverPresets speakers(rig.manager.get());
            shown = factory.createOutputSettingsDialog(std::make_unique<Pxl::PresetProviderSma2>(rig.manager.get()),
                                                       speakers, &controller);
        } else if (window == "demo devices") {
            factory.showDemoDeviceDialog();
            shown = factory.demoDeviceDialog();
        } else if (window == "speaker preset browser") {
            // Opened over the manager's window, not the controller's, unlike the dialogs that
            // belong to a channel.
            shown = factory.createDddBrowser(Pxl::makeSma2Facade(rig.manager.get(), nullptr), &managerWindow);
        } else if (window == "paste channel") {
            // Pasting a copied channel asks what to take over.
            auto *dialog = new TarnixCon::LogicalChannelPasteDialog(QStringLiteral("Paste Channel"), 0, &controller);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once, whereas exec() would block the test in its own event loop
            // before anything could be checked. The delete-on-close attribute leaves the cleanup
            // to the close() at the end.
            dialog->open();
            shown = dialog;
        } else if (window == "delete speaker presets") {
            // Removing speaker presets from the device in the add-channel wizard asks first.
            QVector<Pxa::XoverPresetInfoList::Info> entries;
            // Twelve entries, k0 to k11, each with its own store row, give the dialog a list of
            // some length to lay out.
            for (int i = 0; i < 12; ++i)
                entries << xoverInfo(QStringLiteral("vela"), QStringLiteral("k%1").arg(i), QStringLiteral("wide"),
                                     storeRow(i));
            auto *dialog = new TarnixCon::ConfirmDeleteXoversDialog(entries, QStringLiteral("Stage Left"), true, 3,
                                                                   &controller);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            shown = dialog;
        }
        QVERIFY2(shown && shown->isVisible(), qPrintable(window));
        // The position and size are verified only once the window is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        row.verifyOnScreen(shown, name, HalcyraTest::Texts::LabelsAndTableTitles);
        shown->close();
    }

private:
    // Built once for all rows; the managers, factories and windows of each row hold plain pointers
    // to it.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    std::unique_ptr<QUdpSocket> m_silentPort;
};

HALCYRA_WIDGET_TEST_MAIN(TestControllerScreenFit)
#include "tst_controllerscreenfit.moc"
