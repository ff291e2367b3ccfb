// The dialog that ties a scenario device to a found device, over emulated
// second-generation amplifiers on loopback found by a real device manager:
// only devices of the object's identity listed, with the status texts and
// enabled states, preselection by trimmed name, names shown as text, OK
// storing "dsp.unique_id", no match, the object removed while the dialog is
// open, and the sync strip's identify button opening the dialog.

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "pxa/deviceinterface/device.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/mapping/systemconnecteddevicesmodel.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/upload/genericreset.h"
#include "scenario/sync/identifydevicedialog.h"
#include "scenario/sync/orvsyncwidget.h"
#include "support/emulatedmanagerrig.h"
#include "support/presetlibraryfixture.h"
#include "common/style/applicationstyle.h"
#include "support/screenfitrow.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/widgettestmain.h"

namespace {

constexpr quint32 Uid = EmulatedManagerRig::FirstUid;

// Generic second-generation amplifiers (vendor 4, model 1) at 2, 3 and 4,
// one of another vendor at 5 and one of vendor 4 that reports no model
// information (model 0xffff) at 6.
struct IdentifyRig
{
    IdentifyRig(Pxl::DCRUniversal *registry, const QStringList &objectRows)
        : scenario(registry, objectRows)
        , devices(registry, 5, [](int n, Pxa::DeviceData &data, Emu::EmulatedDevice *device) {
            static const char *const names[] = {"Stage Right", "<i>Stage</i> Left  ", "Bound", "Foreign", "Unknown"};
            const QString name = QString::fromLatin1(names[n - 2]);
            data.setName(name);
            if (n == 5)
                return;
            data.setVendorId(4);
            if (n == 6)
                return;
            device->setDeviceDataStore({QByteArray(data.firstEntry(), Pxa::DeviceData::EntrySize)},
                                       {Pxl::vendorBlockBytes(name, 1, std::nullopt, QString())});
        })
    {
        // The dialog needs the devices found, not in step.
        if (!scenario.isReady() || !QTest::qWaitFor([this] { return devices.found.size() == 5; }, 20000))
            return;
        connected = std::make_unique<Pxl::SystemConnectedDevicesModel>(devices.manager.get(), scenario.manager.get(),
                                                                        scenario.configuration());
        ready = connected->rowCount() == 5;
    }
    ~IdentifyRig() { connected.reset(); }

    Pxl::DeviceObject *object(int id) const
    {
        Pxl::DevicesModel *model = scenario.manager->devicesModel();
        return model->deviceObjectAt(model->rowOfId(id));
    }

    PresetLibraryFixture scenario;
    EmulatedManagerRig devices;
    std::unique_ptr<Pxl::SystemConnectedDevicesModel> connected;
    bool ready = false;
};

// A second-generation amplifier object of the model with the default preset
// and, unless 0, a unique id.
QStringList amplifierObjectRows(Pxl::DCRUniversal &registry, int id, const QString &name, int model, quint32 uid)
{
    const std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(registry);
    return {QStringLiteral("INSERT INTO dsp (id, device_type_id, vendor_id, model_id, unique_id, user_preset) "
                           "VALUES (%1, 176, 4, %2, %3, X'%4');")
                .arg(id + 100)
                .arg(model)
                .arg(uid ? QString::number(uid) : QStringLiteral("NULL"),
                     QString::fromLatin1(Pxl::encodeStoredPresetXml(*preset).toHex())),
            QStringLiteral("INSERT INTO device VALUES (%1, 4, '%2', %3);").arg(id).arg(name).arg(id + 100)};
}

QStringList column(const QAbstractItemModel *model, int column, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data(role).toString();
    return texts;
}

QString labelText(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

QPushButton *okButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

} // namespace

class TestIdentifyDeviceDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void matchingDevicesAndIdentify();
    void noMatchingDevice();
    void objectRemovedWhileOpen();
    void syncStripOpensTheDialog();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

void TestIdentifyDeviceDialog::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestIdentifyDeviceDialog"));
    Pxl::registerMetaTypes();
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestIdentifyDeviceDialog::matchingDevicesAndIdentify()
{
    // Object 4 carries the name of the device at 3 with other blanks around
    // it; object 5 is bound to the device at 4.
    QStringList rows = amplifierObjectRows(*m_registry, 4, QStringLiteral("  <i>Stage</i> Left"), 1, 0);
    rows << amplifierObjectRows(*m_registry, 5, QStringLiteral("Bound"), 1, Uid + 4);
    IdentifyRig rig(m_registry.get(), rows);
    QVERIFY(rig.ready);
    Pxl::DeviceObject *object = rig.object(4);
    QVERIFY(object);

    IdentifyDeviceDialog dialog(rig.connected.get(), object);
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("deviceTable"));
    QVERIFY(table);
    const QAbstractItemModel *model = table->model();
    // Neither the device of another vendor nor the one without model
    // information is listed.
    QCOMPARE(Pxa::deviceIdentityText(rig.devices.device(6)), QStringLiteral("0x04:00b0:ffff"));
    QCOMPARE(column(model, 0), (QStringList{"Stage Right", "<i>Stage</i> Left  ", "Bound"}));
    QCOMPARE(column(model, 3), (QStringList{"Ready", "Ready", "Installed"}));
    QCOMPARE(column(model, 3, Qt::ToolTipRole),
             (QStringList{"Device is ready to be identified", "Device is ready to be identified",
                          "Device is already part of this scenario"}));
    for (int row = 0; row < 3; ++row) {
        const Qt::ItemFlags flags = model->flags(model->index(row, 0));
        QVERIFY(flags & Qt::ItemIsSelectable);
        QCOMPARE(bool(flags & Qt::ItemIsEnabled), row < 2);
    }
    // Other columns come from the connected-devices model unchanged.
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(),
             rig.connected->headerData(3, Qt::Horizontal).toString());

    // Preselected by the trimmed name, though the first row is also ready;
    // every name is text, not markup.
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 1);
    QVERIFY(okButton(&dialog)->isEnabled());
    QCOMPARE(labelText(&dialog, "projectNameLabel"), QStringLiteral("  <i>Stage</i> Left"));
    QCOMPARE(labelText(&dialog, "devNameLabel"), QStringLiteral("<i>Stage</i> Left  "));
    QCOMPARE(labelText(&dialog, "devPresetLabel"), QStringLiteral("(Unnamed Preset)"));
    QCOMPARE(labelText(&dialog, "projectPresetLabel"), QStringLiteral("(UI State)"));
    for (const char *name : {"projectNameLabel", "devNameLabel", "devPresetLabel", "projectPresetLabel"})
        QCOMPARE(dialog.findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Identify Device"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("identifydevicedialog_preselected"));

    // The user picks the first device and confirms.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(model->index(0, 1)).center());
    QCOMPARE(labelText(&dialog, "devNameLabel"), QStringLiteral("Stage Right"));
    QTest::mouseClick(okButton(&dialog), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(object->value(QStringLiteral("dsp.unique_id")).toUInt(), Uid + 2);
    QCOMPARE(rig.object(5)->value(QStringLiteral("dsp.unique_id")).toUInt(), Uid + 4);
}

void TestIdentifyDeviceDialog::noMatchingDevice()
{
    // Model 2: no found device has this identity.
    IdentifyRig rig(m_registry.get(), amplifierObjectRows(*m_registry, 4, QStringLiteral("Stage Right"), 2, 0));
    QVERIFY(rig.ready);
    IdentifyDeviceDialog dialog(rig.connected.get(), rig.object(4));
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("deviceTable"));
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(!okButton(&dialog)->isEnabled());
    QCOMPARE(labelText(&dialog, "devNameLabel"), QStringLiteral("---"));
    QCOMPARE(labelText(&dialog, "devPresetLabel"), QStringLiteral("---"));
    QCOMPARE(labelText(&dialog, "projectPresetLabel"), QStringLiteral("nice preset"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("identifydevicedialog_nomatch"));
    // Cancel stores nothing.
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(rig.object(4)->value(QStringLiteral("dsp.unique_id")).isNull());
}

void TestIdentifyDeviceDialog::objectRemovedWhileOpen()
{
    IdentifyRig rig(m_registry.get(), amplifierObjectRows(*m_registry, 4, QStringLiteral("Amp"), 1, 0));
    QVERIFY(rig.ready);
    QPointer<Pxl::DeviceObject> object = rig.object(4);
    IdentifyDeviceDialog dialog(rig.connected.get(), object);
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("deviceTable"));
    QCOMPARE(table->model()->rowCount(), 3);
    QVERIFY(okButton(&dialog)->isEnabled());
    object->removeFromDb();
    QTRY_VERIFY(!object);
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(!okButton(&dialog)->isEnabled());
    QCOMPARE(labelText(&dialog, "devNameLabel"), QStringLiteral("---"));
    // Accepting now identifies nothing and does not fail.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestIdentifyDeviceDialog::syncStripOpensTheDialog()
{
    IdentifyRig rig(m_registry.get(), amplifierObjectRows(*m_registry, 4, QStringLiteral("Bound"), 1, 0));
    QVERIFY(rig.ready);
    Pxl::DeviceObject *object = rig.object(4);
    OrvSyncWidget strip;
    strip.setup(rig.connected.get());
    strip.setObject(object);
    strip.resize(460, 140);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    auto *identify = strip.findChild<QPushButton *>(QStringLiteral("identifyButton"));
    QVERIFY(identify);
    QTRY_VERIFY(identify->isEnabled());

    // The dialog runs modally; the user sees the preselected device (its
    // name is the object's) and confirms.
    QString seen;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<IdentifyDeviceDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = labelText(dialog, "devNameLabel");
        SAVE_SCREENSHOT(dialog, QStringLiteral("identifydevicedialog_fromstrip"));
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    });
    QTest::mouseClick(identify, Qt::LeftButton);
    QCOMPARE(seen, QStringLiteral("Bound"));
    QCOMPARE(object->value(QStringLiteral("dsp.unique_id")).toUInt(), Uid + 4);
}

void TestIdentifyDeviceDialog::fitsTheScreen_data()
{
    HalcyraTest::addWindowScreenRows({"identify device"});
}

// Over the scenario tool's window with its style, the dialog fits a laptop
// screen of 1366 x 768 at 125 % with its buttons on the screen (and a full HD
// screen at 100 %).
void TestIdentifyDeviceDialog::fitsTheScreen()
{
    const HalcyraTest::ScreenFitRow row;
    IdentifyRig rig(m_registry.get(), amplifierObjectRows(*m_registry, 4, QStringLiteral("Stage Left"), 1, 0));
    QVERIFY(rig.ready);
    QWidget scenarioWindow;
    scenarioWindow.setStyleSheet(loadApplicationStyle(&scenarioWindow));
    IdentifyDeviceDialog dialog(rig.connected.get(), rig.object(4), &scenarioWindow);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    row.verifyOnScreen(&dialog, QStringLiteral("identifydevicedialog"), HalcyraTest::Texts::LabelsAndTableTitles);
}

HALCYRA_WIDGET_TEST_MAIN(TestIdentifyDeviceDialog)
#include "tst_identifydevicedialog.moc"
