/*
 * Drives the device dialogs with simulated keys and clicks, then checks what their widgets show,
 * which bytes reach an emulated device and which message boxes come up. Most tests lay out an
 * entry with Entry and modelInfo, hand it to startDevice, open a dialog on m_device, edit, press
 * Ok and wait for the dialog to close. Results are then read from the emulator's store and, where
 * the program's own view matters, through readBack. startDevice has to come before any use of
 * m_emu or m_device, and cleanup drops both with the link after each row. Faults are set in the
 * emulator only once the dialog is open, because the initial read needs a device that answers.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <memory>

#include "common/inputs/ipvalidator.h"
#include "common/styleparams/globalstyleparams.h"
#include "manager/devicedialogs/devicedataentries.h"
#include "manager/devicedialogs/deviceinfodialog.h"
#include "manager/devicedialogs/modelinfodialog.h"
#include "manager/devicedialogs/modelinfotablemodel.h"
#include "manager/devicedialogs/setpassworddialog.h"
#include "manager/devicedialogs/vendordatadialog.h"
#include "manager/devicedialogs/vendoriddialog.h"
#include "pxa/devices/directlyconnecteddevice.h"
#include "pxa/identity/devicedata.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/metatypes.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/demodevices/mockdevicebuilder.h"
#include "pxa/devices/mockdevice.h"
#include "support/emulateddevice.h"
#include "support/emulateddevicelink.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/testsettings.h"
#include "support/udpemulator.h"
#include "support/widgettestmain.h"

namespace {

// One id is enough for the whole run, since m_link holds a single link at a time and cleanup
// destroys it before the next row starts.
constexpr quint32 dialogsUid = 0x5e7d1a;

quint32 ip(const char *text)
{
    return QHostAddress(QLatin1String(text)).toIPv4Address();
}

// A device-data entry laid out by hand: device type id at 0, prefix length
// at 2, firmware at 4, PCB serial at 8, flag word at 10, type lock at 12,
// gateway at 14, address at 18, hardware options at 22, entry count at 27,
// name at 33, vendor id at 65.
struct Entry
{
    // Tests that check flag names or the input configuration override this with 273, whose flags
    // have names they can look for.
    quint16 type = 128;
    // Number of leading one bits in the netmask, kept in a single byte: 24 means 255.255.255.0.
    quint8 prefix = 24;
    // Appears again as 4711 in the expected system vendor data records, because a dialog that
    // changes another field has to send the serial along unchanged.
    quint16 pcbSerial = 4711;
    // With 1 the device info dialog makes its type box read-only; the type-change test relies on
    // the default 0 to be able to type there.
    quint16 typeLock = 0;
    // Lies in the same 24-bit network as the address below, so a test that edits only the name is
    // not stopped by the dialog's gateway check.
    quint32 gateway = ip("192.168.1.1");
    quint32 address = ip("192.168.1.20");
    quint32 options = 0;
    // Up to 32 bytes fit between offset 33 and the vendor id at 65. After a shorter name the zero
    // fill remains and ends the text.
    QByteArray name = "Stage Left";
    // Vendor 4 makes the dialogs treat the vendor serial as text; with the 1 used here it is a
    // number with a validity flag.
    quint8 vendor = 1;
    // Has to agree with the number of entries given to startDevice, so tests with two entries set
    // it to 2 in both of them.
    quint8 components = 1;

    // Writes each field at its offset with a fixed byte order rather than copying the struct, so
    // neither padding nor the host's byte order can shift the layout. Bytes that are not set here,
    // such as the flag word at 10, stay zero.
    QByteArray bytes() const
    {
        QByteArray e(Pxa::DeviceData::EntrySize, '\0');
        qToLittleEndian(type, e.data());
        e[2] = char(prefix);
        e[5] = 4; // firmware 1.0.4.0: build, patch, minor, major
        e[7] = 1;
        qToLittleEndian(pcbSerial, e.data() + 8);
        qToLittleEndian(typeLock, e.data() + 12);
        qToLittleEndian(gateway, e.data() + 14);
        qToLittleEndian(address, e.data() + 18);
        qToLittleEndian(options, e.data() + 22);
        e[27] = char(components);
        // Replaces exactly as many bytes as it inserts, so the array keeps its size and the vendor
        // offset after the name does not move.
        e.replace(33, name.size(), name);
        e[65] = char(vendor);
        return e;
    }
};

// A 50-byte model information entry laid out by hand.
QByteArray modelInfo(quint16 modelId, const QByteArray &name, bool serialValid, quint16 serial,
                     const QByteArray &serialText = QByteArray())
{
    // The entry starts with its id, 4, and its whole length, 50, header included. The initializer
    // sets the remaining bytes to zero, which pads a short name or serial text.
    char m[50] = {4, 50};
    // The name occupies bytes 2 to 25. One of 24 characters fills the field without a closing zero
    // and ends right before the model id at 26.
    std::memcpy(m + 2, name.constData(), size_t(qMin(name.size(), 24)));
    qToLittleEndian(modelId, m + 26);
    m[28] = serialValid ? 1 : 0;
    // Written even when the flag at 28 says the number is not valid. The "serial not valid" row
    // needs this: 812 is in the bytes and must still not be shown.
    qToLittleEndian(serial, m + 30);
    // 18 bytes from offset 32 reach exactly to the end of the 50, hence the limit.
    std::memcpy(m + 32, serialText.constData(), size_t(qMin(serialText.size(), 18)));
    // The explicit size is needed because the entry contains zeros; without it the array would end
    // at the first one.
    return QByteArray(m, sizeof m);
}

// Reads byte by byte position, with no alignment needed, but also without a range check: offset +
// 4 must not exceed the size of the array.
quint32 u32At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

// As u32At, for two bytes: offset + 2 must lie within the array.
quint16 u16At(const QByteArray &b, int offset)
{
    return qFromLittleEndian<quint16>(b.constData() + offset);
}

// Finds the button through the object name "buttonBox" and gives null when the dialog has no such
// box or the box lacks that button. A hidden button is still returned, which the tests use to
// check that Ok is not visible yet.
QPushButton *button(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

// Replaces the text of a line edit as a user does: select all, delete, type.
void retype(QLineEdit *edit, const QString &text)
{
    // Without selecting and deleting first, the new text would mix with the old. In an edit with
    // an address mask a typed dot moves on to the next group, so addresses can be given in their
    // usual short form.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Toggles a check box as a user does from the keyboard (the boxes without
// text are too small a target for a click at their centre).
void toggle(QCheckBox *box)
{
    // Space acts on a check box that is enabled and flips its state whatever it was, so callers
    // who want a certain state look at isChecked first.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

// Opens the cell's editor with a double click, types and commits.
void editCell(QTableView *table, int row, int column, const QString &keys)
{
    // The position comes from the view's own layout, so the table has to be shown before a cell
    // can be edited this way.
    const QModelIndex index = table->model()->index(row, column);
    const QPoint at = table->visualRect(index).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // While a cell is being edited, indexWidget returns its editor, and null otherwise. The wait
    // at the end uses the same call to see the editor go.
    QWidget *editor = table->indexWidget(index);
    // A failed check returns from this helper only. The calling test goes on, though QtTest
    // already counts it as failed.
    QVERIFY(editor);
    // Selects the old value, so that the keys replace it instead of being added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor in the next turn of the loop.
    QTRY_VERIFY(!table->indexWidget(index));
}

// Log lines of every category, debug included, while it lives.
class LogRecorder
{
public:
    // Qt takes a plain function as message handler, which cannot carry an object. The lines are
    // therefore kept in a static list, and only one recorder may live at a time.
    LogRecorder()
    {
        // The list outlives each recorder, so without this the second row of pinDialogSetsPin
        // would also search the lines of the first.
        s_lines.clear();
        // Debug output has to be on: a PIN missing from the log proves little if the categories
        // that could print it are silent.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        m_previous = qInstallMessageHandler(&LogRecorder::handle);
    }
    // Puts the earlier handler back and drops the debug rule, so tests that run later log as
    // before.
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy, so messages logged afterwards do not change the list the caller is looping
    // over.
    QStringList lines() const { return s_lines; }

private:
    // Keeps the text alone. Messages are not passed on to the previous handler, so they do not
    // show up in the test output while a recorder lives.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines.append(text); }
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
// A static member that is not inline needs this one definition outside the class.
QStringList LogRecorder::s_lines;

} // namespace

// QtTest runs each private slot as a test, once per row when a slot of the same name with "_data"
// supplies rows. initTestCase runs once before them and cleanup after each row, including a failed
// one, so no row inherits a device from another.
class TestDeviceDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void entryLayouts_data();
    void entryLayouts();
    void modelInfoRows_data();
    void modelInfoRows();

    void deviceInfoShowsTheDevice();
    void deviceInfoWritesNameAndNetwork();
    void deviceInfoNetmaskShown_data();
    void deviceInfoNetmaskShown();
    void deviceInfoWithoutAddressHasNoNetworkSettings();
    void deviceInfoNetworkEntries_data();
    void deviceInfoNetworkEntries();
    void deviceInfoTypeChangeSendsVendorDataOnly();
    void deviceInfoWritesVendorSerial_data();
    void deviceInfoWritesVendorSerial();
    void deviceInfoReportsFailures_data();
    void deviceInfoReportsFailures();

    void modelInfoDialogWritesEditedRows();
    void modelInfoDialogReportsOneFailure();

    void vendorDataDialogSendsTheRecord();
    void vendorDataDialogReportsFailure();
    void vendorDataDialogOfADemoDeviceNamesNoConnection();
    void vendorIdDialogFollowsSelectionAndDevice();

    void pinDialogValidation_data();
    void pinDialogValidation();
    void pinEditTakesDigitsWhereverItIsEntered_data();
    void pinEditTakesDigitsWhereverItIsEntered();
    void pinDialogTakesPinsTypedAfterClicks();
    void pinDialogSetsPin_data();
    void pinDialogSetsPin();
    void pinDialogReportsFailures_data();
    void pinDialogReportsFailures();

private:
    // An emulated device on 127.0.0.2 that holds the entries and elements,
    // and the device object that has read them.
    bool startDevice(const QList<QByteArray> &entries, const QList<QByteArray> &elements);
    // Reads the device's data again and waits for it.
    bool readBack();
    // False when the window does not appear in time; callers wrap it in QVERIFY, as they do with
    // startDevice.
    bool showDialog(QWidget *dialog);

    // Built once for the whole run; only the tests with a demo device hand it on, to
    // MockDeviceBuilder.
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
    // Holds the emulated side and the program's device object together. Resetting it ends the
    // connection.
    std::unique_ptr<Emu::EmulatedDeviceLink> m_link;
    // Taken from m_link by startDevice and null without a link. Tests use it to see the bytes
    // received, to look into the device's store and to set faults.
    Emu::EmulatedDevice *m_emu = nullptr;
    // Also comes from m_link. The dialogs under test keep working on it, so they are locals of the
    // test and are gone before cleanup resets the link.
    Pxa::DirectlyConnectedDevice *m_device = nullptr;
};

void TestDeviceDialogs::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("TestDeviceDialogs"));
    Pxl::registerMetaTypes();
    // The registry starts without any configuration files of its own and with a directory inside
    // the Qt resources, so it does not depend on files of the machine.
    m_registry = std::make_unique<Pxl::DCRUniversal>(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));
}

void TestDeviceDialogs::cleanup()
{
    // The two pointers belong to the link, so they are cleared together with it and cannot point
    // to a destroyed device in the next row.
    m_link.reset();
    m_emu = nullptr;
    m_device = nullptr;
    // Override cursors form a stack. A test that fails while a dialog is still busy can leave some
    // on it, and they would make the overrideCursor() checks of later tests fail.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Needs at least one entry, since the first one initializes the device object. Returns false as
// soon as a step fails, and callers stop there through QVERIFY. On success the device object holds
// as many entries as were given.
bool TestDeviceDialogs::startDevice(const QList<QByteArray> &entries, const QList<QByteArray> &elements)
{
    // The device answers every command (a lost one is a fault set by the
    // test): a loaded machine must neither make it resend a write nor lose it.
    m_link = std::make_unique<Emu::EmulatedDeviceLink>(dialogsUid, Emu::EmulatedDeviceLink::steadyTiming());
    m_emu = m_link->emulated;
    if (!m_emu)
        return false;
    // Must come before start(), so that the device already has its data when the program first
    // talks to it.
    m_emu->setDeviceDataStore(entries, elements);
    if (!m_link->start())
        return false;
    m_device = m_link->device;
    Pxa::DeviceData data;
    // The device object gets only the first entry together with the total number. The others
    // arrive through the read below, whose success is confirmed by comparing the count.
    data.append(entries.first());
    m_device->init(data, nullptr, nullptr, entries.size(), QVector<QByteArray>(), nullptr);
    return readBack() && m_device->deviceData().count() == entries.size();
}

// Also serves the tests after a write, to compare what the program then believes with what the
// emulator stores.
bool TestDeviceDialogs::readBack()
{
    // The spy is set up before the request, so the signal cannot slip by unseen between asking and
    // waiting.
    QSignalSpy received(m_device, &Pxa::Device::receivedDeviceData);
    m_device->retrieveDeviceData();
    // Runs the event loop until the signal comes, for 20 seconds at most, and returns false when
    // that time is over.
    return received.wait(20000);
}

bool TestDeviceDialogs::showDialog(QWidget *dialog)
{
    dialog->show();
    // isVisible() is false for every child of a window that is not shown, and focus needs a window
    // too, so tests wait here before they check or type.
    return QTest::qWaitForWindowExposed(dialog);
}

// --- entries ---------------------------------------------------------------

void TestDeviceDialogs::entryLayouts_data()
{
    // The rows call the entry functions directly, without a device, and hold the bytes against a
    // layout written out as hex.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("expected");

    // SHA-256 of "1234pyrbol" begins 8a38e58ad17ebef6 (worked out with another program).
    QTest::newRow("PIN set and screen locked")
        << DeviceDataEntries::pinEntry(DeviceDataEntries::SetPinAndLock, QStringLiteral("1234"))
        << QByteArray::fromHex("0a0e0f000000" "8a38e58ad17ebef6");
    // The second byte, 0x0e, is the whole length of 14: two header bytes, the flag byte, three
    // zeros and eight bytes of digest. Of the 32 bytes of SHA-256 only the first eight are sent.
    // Against the row above, only the flag byte shows whether the screen locks: 0x05 here, 0x0f
    // there.
    QTest::newRow("PIN set") << DeviceDataEntries::pinEntry(DeviceDataEntries::SetPin, QStringLiteral("0000"))
                             << QByteArray::fromHex("0a0e05000000" "511150a09ad5c12a");
    // Removing a PIN keeps the full length of 14, with zeros where the digest would be.
    QTest::newRow("PIN removed") << DeviceDataEntries::pinEntry(DeviceDataEntries::RemovePin)
                                 << QByteArray::fromHex("0a0e03000000" "0000000000000000");
    // Numbers go low byte first: 0x80040001 becomes 01 00 04 80, type 0x0111 (273) becomes 11 01
    // and serial 0x1267 (4711) becomes 67 12. With the vendor byte and seven zeros the entry has
    // 18 bytes, the 0x12 in its header.
    QTest::newRow("system vendor data")
        << DeviceDataEntries::systemVendorData(0x80040001u, 0x0111, 0x1267, 0x1d)
        << QByteArray::fromHex("0212" "01000480" "1101" "6712" "1d" "00000000000000");

    // The setters write into an entry the caller has already sized to 50 bytes. The name takes all
    // of bytes 2 to 25 and the id follows at once as a3 00, so a closing zero after the name would
    // have no place.
    QByteArray named(50, '\0');
    DeviceDataEntries::setModelName(named, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
    DeviceDataEntries::setModelId(named, 0x00a3);
    QTest::newRow("24-character model name has no zero")
        << named << QByteArray("\0\0ABCDEFGHIJKLMNOPQRSTUVWX\xa3\0", 28) + QByteArray(22, '\0');
    // Y and Z have to be dropped: written out, they would land on bytes 26 and 27, where the model
    // id is.
    QByteArray cut(50, '\0');
    DeviceDataEntries::setModelName(cut, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    QTest::newRow("longer model name is cut") << cut << QByteArray("\0\0ABCDEFGHIJKLMNOPQRSTUVWX", 26) + QByteArray(24, '\0');
    // Filling the name with x first shows whether the setter clears what it does not use. After
    // "Mon", the other 21 bytes of the field must be zero.
    QByteArray shorter = QByteArray(2, '\0') + QByteArray(24, 'x') + QByteArray(24, '\0');
    DeviceDataEntries::setModelName(shorter, QStringLiteral("Mon"));
    QTest::newRow("shorter model name is padded") << shorter << QByteArray("\0\0Mon", 5) + QByteArray(45, '\0');
    // 65534 is 0xfffe and stored as fe ff at offset 30. The 20 characters of text lose their last
    // two, F and G, and the remaining 18 end exactly at byte 50.
    QByteArray serial(50, '\0');
    DeviceDataEntries::setVendorSerialText(serial, QStringLiteral("SN-0123456789ABCDEFG"));
    DeviceDataEntries::setVendorSerialNumber(serial, 65534);
    QTest::newRow("serial text cut to 18, number at 30")
        << serial << QByteArray(30, '\0') + QByteArray("\xfe\xff" "SN-0123456789ABCDE", 20);
}

void TestDeviceDialogs::entryLayouts()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, expected);
    // Compared as hex so that a failure prints readable bytes, zeros included.
    QCOMPARE(entry.toHex(), expected.toHex());
}

void TestDeviceDialogs::modelInfoRows_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("serialFlags");

    const int editable = int(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    // A complete entry of another kind: id 1, length 4 including the header, two bytes of content.
    // Put in front, it makes the reader step over it by its length to find the model information.
    const QByteArray other = QByteArray::fromHex("0104aabb");
    QTest::newRow("numeric serial") << other + modelInfo(0x00a3, "Mon 12", true, 812) << 1
                                    << QStringList{"0x00a3", "Mon 12", "812"} << editable;
    // The number 812 is present but flagged as not valid, so the cell shows a dash and has no
    // flags at all, not even enabled.
    QTest::newRow("serial not valid") << modelInfo(0x1234, "Mon 12", false, 812) << 1
                                      << QStringList{"0x1234", "Mon 12", "-"} << 0;
    // For vendor 4 the text counts although the number is flagged as not valid. The cell is
    // enabled but cannot be edited in the table.
    QTest::newRow("vendor 4 shows the text") << modelInfo(0x0001, "Sub", false, 0, "AB-77") << 4
                                             << QStringList{"0x0001", "Sub", "AB-77"} << int(Qt::ItemIsEnabled);
    // The field has no closing zero, so the reader must stop after 24 bytes by itself; going on
    // would take the model id into the name.
    QTest::newRow("24-character name read whole")
        << modelInfo(2, "ABCDEFGHIJKLMNOPQRSTUVWX", true, 1) << 1
        << QStringList{"0x0002", "ABCDEFGHIJKLMNOPQRSTUVWX", "1"} << editable;
    QTest::newRow("the last entry wins") << modelInfo(1, "Old", true, 1) + modelInfo(2, "New", true, 2) << 1
                                         << QStringList{"0x0002", "New", "2"} << editable;
    // A length of 0 gives no way to step to the next entry. The search has to end there, which
    // leaves the valid entry behind it unfound and the row at its empty values.
    QTest::newRow("first header of length 0") << QByteArray::fromHex("0100") + modelInfo(2, "Hidden", true, 2) << 1
                                              << QStringList{"0x0000", "", "-"} << 0;
    // The header announces 50 bytes but only 40 are there. The entry is ignored as a whole, even
    // the name that would still be complete.
    QTest::newRow("entry runs past the element") << modelInfo(7, "Cut", true, 7).left(40) << 1
                                                 << QStringList{"0x0000", "", "-"} << 0;
    QTest::newRow("no element") << QByteArray() << 1 << QStringList{"0x0000", "", "-"} << 0;
}

void TestDeviceDialogs::modelInfoRows()
{
    QFETCH(QByteArray, element);
    QFETCH(int, vendor);
    QFETCH(QStringList, texts);
    QFETCH(int, serialFlags);
    Entry entry;
    entry.vendor = quint8(vendor);
    // Vendor and element reach the table model through the device object, so each row starts a
    // device of its own.
    QVERIFY(startDevice({entry.bytes()}, {element}));

    ModelInfoTableModel model(m_device);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Model ID"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Model Name"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Vendor Serial"));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(model.data(model.index(0, c)).toString(), texts.at(c));
    QCOMPARE(int(model.flags(model.index(0, 2))), serialFlags);
    // The model id can be edited in each of these rows, even with no element at all; only the
    // serial column depends on what was read.
    QCOMPARE(int(model.flags(model.index(0, 0))), int(Qt::ItemIsEnabled | Qt::ItemIsEditable));
    // An unedited cell has no colour of its own. The counterpart after an edit is checked in
    // modelInfoDialogWritesEditedRows.
    QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
}

// --- device info dialog ----------------------------------------------------

void TestDeviceDialogs::deviceInfoShowsTheDevice()
{
    Entry entry;
    entry.type = 273;
    entry.options = 0x5; // Analog and Dante
    entry.prefix = 0;    // stands for 24
    entry.typeLock = 1;
    // Markup in the name must appear in the edit literally, tags included.
    entry.name = "<b>Rack</b> 1";
    QVERIFY(startDevice({entry.bytes()}, {modelInfo(0x00a3, "Mon 12", true, 812)}));
    // Maps vendor ids to names; the entry's vendor 1 should therefore show as "Vantrel". The
    // dialog gets only a pointer, so the map is declared first and outlives it.
    const Pxl::VendorNameMap vendors{{1, QStringLiteral("Vantrel")}, {29, QStringLiteral("Orvik")}};

    DeviceInfoDialog dialog(m_device, &vendors);
    QVERIFY(showDialog(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Device/Network Settings..."));
    // A widget that cannot be found gives "<missing>", so a renamed object fails with a readable
    // comparison instead of a crash on a null pointer.
    const auto text = [&dialog](const char *name) {
        auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name));
        return edit ? edit->text() : QStringLiteral("<missing>");
    };
    QCOMPARE(text("deviceNameLineEdit"), QStringLiteral("<b>Rack</b> 1"));
    QCOMPARE(text("vendorLineEdit"), QStringLiteral("Vantrel"));
    QCOMPARE(text("modelLineEdit"), QStringLiteral("Mon 12"));
    // The first two groups are the vendor id 1 and the type 273, which is 0x0111.
    QCOMPARE(text("modelIdLineEdit"), QStringLiteral("0x01:0111:0000"));
    QCOMPARE(text("serialNoLineEdit"), QStringLiteral("4711"));
    // Options 0x5 have bits 0 and 2 set, flag 0 being Analog and flag 2 Dante.
    QCOMPARE(text("inputConfigurationLineEdit"), QStringLiteral("Analog + Dante"));
    QCOMPARE(text("netmaskEdit"), QStringLiteral("255.255.255.0"));
    auto *typeBox = dialog.findChild<QSpinBox *>(QStringLiteral("deviceIdBox"));
    QCOMPARE(typeBox->value(), 273);
    // Follows from typeLock = 1 in the entry.
    QVERIFY(typeBox->isReadOnly());
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("serialNoVendorStack"));
    QVERIFY(stack->isVisible());
    // Vendor 1 uses a numeric serial, so the stack shows the page with the spin box and 812 in it.
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("pageSNNum"));
    QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("serialNoVendorNumBox"))->value(), 812);
    QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("presetLibraryVersionLineEdit"))->isVisible());
    // Type 273 names seven flags; 7 and 8 are hidden.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("flagLabel2"))->text(), QStringLiteral("Dante"));
    QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("flag2Box"))->isEnabled());
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("flag0Box"))->isChecked());
    QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("flag7Box"))->isVisible());
    QVERIFY(dialog.findChild<QGroupBox *>(QStringLiteral("networkGroup"))->isVisible());
    // Ok stays hidden as long as nothing is edited; deviceInfoWritesNameAndNetwork sees it appear
    // after typing.
    QVERIFY(!button(&dialog, QDialogButtonBox::Ok)->isVisible());
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("validationErrorLabel"))->isVisible());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("deviceinfodialog"));
}

void TestDeviceDialogs::deviceInfoWritesNameAndNetwork()
{
    Entry entry;
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    // Collects the message boxes a dialog raises, so a test can check them, or check that there
    // were none, without anyone having to close them.
    RecordingPrompterGuard prompter;
    DeviceInfoDialog dialog(m_device, nullptr);
    QVERIFY(showDialog(&dialog));

    retype(dialog.findChild<QLineEdit *>(QStringLiteral("deviceNameLineEdit")), QStringLiteral("FOH Rack 2"));
    retype(dialog.findChild<QLineEdit *>(QStringLiteral("ipEdit")), QStringLiteral("10.1.2.30"));
    retype(dialog.findChild<QLineEdit *>(QStringLiteral("netmaskEdit")), QStringLiteral("255.255.0.0"));
    retype(dialog.findChild<QLineEdit *>(QStringLiteral("gatewayEdit")), QStringLiteral("10.1.0.254"));
    // All three addresses are typed before the click, because the new gateway fits the subnet only
    // together with the new address and netmask.
    QPushButton *upload = button(&dialog, QDialogButtonBox::Ok);
    QVERIFY(upload->isVisible());
    QVERIFY(upload->isEnabled());
    QCOMPARE(upload->text(), QStringLiteral("Upload Changes"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("deviceinfodialog-edited"));
    QTest::mouseClick(upload, Qt::LeftButton);
    // The dialog closes itself when the device has confirmed the write, so its disappearance is
    // the signal that the store can be examined.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(prompter->boxes.isEmpty());

    // What the device holds now, and what the program reads back from it.
    const QByteArray stored = m_emu->storedEntry(0);
    // Building the array from a pointer stops at the first zero, which cuts off the padding behind
    // the name.
    QCOMPARE(QByteArray(stored.constData() + 33), QByteArray("FOH Rack 2"));
    QCOMPARE(u32At(stored, 18), ip("10.1.2.30"));
    QCOMPARE(u32At(stored, 14), ip("10.1.0.254"));
    QCOMPARE(int(stored.at(2)), 16);
    // One write, the device data alone: no typed entries behind it.
    QCOMPARE(m_emu->payloadsOfType(0x02, 5).size(), 1);
    // The payload is a whole device data entry with two bytes in front of it.
    QCOMPARE(m_emu->writtenData(0x02).size(), 2 + Pxa::DeviceData::EntrySize);
    QVERIFY(readBack());
    QCOMPARE(m_device->deviceData().name(), QStringLiteral("FOH Rack 2"));
    QCOMPARE(m_device->deviceData().staticIpAddress(), QHostAddress(QStringLiteral("10.1.2.30")));
    QCOMPARE(m_device->deviceData().netmask(), QHostAddress(QStringLiteral("255.255.0.0")));
}

void TestDeviceDialogs::deviceInfoNetmaskShown_data()
{
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QString>("shown");
    // Prefixes from 8 to 30 can be shown as a netmask, and 0 is read as 24. The rows 7 and 31 test
    // the first values outside that range, for which the edit stays empty.
    QTest::newRow("0 stands for 24") << 0 << "255.255.255.0";
    QTest::newRow("8") << 8 << "255.0.0.0";
    QTest::newRow("30") << 30 << "255.255.255.252";
    // The text of an empty edit under the address mask.
    QTest::newRow("7") << 7 << "...";
    QTest::newRow("31") << 31 << "...";
    QTest::newRow("32") << 32 << "...";
}

void TestDeviceDialogs::deviceInfoNetmaskShown()
{
    QFETCH(int, prefix);
    QFETCH(QString, shown);
    Entry entry;
    entry.prefix = quint8(prefix);
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    DeviceInfoDialog dialog(m_device, nullptr);
    // The dialog is not shown here, because its constructor already fills the edits and text()
    // does not depend on visibility.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("netmaskEdit"))->text(), shown);
}

void TestDeviceDialogs::deviceInfoWithoutAddressHasNoNetworkSettings()
{
    // A mock device takes the place of the emulator, so startDevice is not called and m_emu stays
    // null in this test.
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(128);
    builder.setName(QStringLiteral("Sim Amp"));
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    // Noted before the dialog opens, to show at the end that a rename leaves the address as it was
    // even though the network group is hidden.
    const QHostAddress address = device->deviceData().staticIpAddress();
    RecordingPrompterGuard prompter;
    DeviceInfoDialog dialog(device.get(), nullptr);
    QVERIFY(showDialog(&dialog));
    QVERIFY(dialog.findChild<QGroupBox *>(QStringLiteral("networkGroup"))->isHidden());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("deviceinfodialog-no-network"));
    retype(dialog.findChild<QLineEdit *>(QStringLiteral("deviceNameLineEdit")), QStringLiteral("Sim Renamed"));
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(prompter->boxes.isEmpty());
    // The new name may reach the device object only after the dialog has closed, so it is polled
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(device->displayName(), QStringLiteral("Sim Renamed"), 20000);
    QCOMPARE(device->deviceData().staticIpAddress(), address);
}

void TestDeviceDialogs::deviceInfoNetworkEntries_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<quint32>("storedAddress");
    QTest::addColumn<quint32>("storedGateway");
    QTest::addColumn<int>("storedPrefix");

    // The message names the gateway as the user typed it, while the edit already holds the
    // suggestion. Rows with a refusal end with zeros for the stored values, which the test does
    // not reach.
    const QString outside = QStringLiteral(
        "The chosen gateway %1 was outside of the subnet. Click \"Upload Changes\" again to use our suggestion.");
    QTest::newRow("gateway outside the subnet")
        << false << "192.168.1.20" << "255.255.255.0" << "10.0.0.1" << outside.arg("10.0.0.1") << "192.168.1.1"
        << 0u << 0u << 0;
    QTest::newRow("outside a 30-bit prefix") << false << "192.168.1.20" << "255.255.255.252" << "192.168.1.25"
                                   << outside.arg("192.168.1.25") << "192.168.1.21" << 0u << 0u << 0;
    QTest::newRow("netmask with a gap") << false << "192.168.1.20" << "255.0.255.0" << "192.168.1.1"
                                        << outside.arg("192.168.1.1") << "192.168.1.1" << 0u << 0u << 0;
    // Groups padded with zeros are decimal: 010 is 10, not the 8 an octal reading would give.
    QTest::newRow("leading zeros dropped") << false << "010.001.002.003" << "255.255.255.000" << "010.001.002.001"
                                           << QString() << QString() << ip("10.1.2.3") << ip("10.1.2.1") << 24;
    QTest::newRow("inside an 8-bit prefix") << false << "10.200.3.4" << "255.0.0.0" << "10.0.0.1" << QString() << QString()
                                 << ip("10.200.3.4") << ip("10.0.0.1") << 8;
    // Nothing is typed in this row. The stored address becomes 0, while gateway and prefix keep
    // the values of the default entry.
    QTest::newRow("DHCP keeps gateway and prefix") << true << "" << "" << "" << QString() << QString() << 0u
                                                   << ip("192.168.1.1") << 24;
}

void TestDeviceDialogs::deviceInfoNetworkEntries()
{
    QFETCH(bool, dhcp);
    QFETCH(QString, address);
    QFETCH(QString, netmask);
    QFETCH(QString, gateway);
    QFETCH(QString, refusal);
    QFETCH(QString, suggestion);
    QFETCH(quint32, storedAddress);
    QFETCH(quint32, storedGateway);
    QFETCH(int, storedPrefix);
    Entry entry;
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    RecordingPrompterGuard prompter;
    DeviceInfoDialog dialog(m_device, nullptr);
    QVERIFY(showDialog(&dialog));

    auto *gatewayEdit = dialog.findChild<QLineEdit *>(QStringLiteral("gatewayEdit"));
    // Ticking the box locks the gateway edit, so the typed values only matter in the other branch.
    if (dhcp) {
        toggle(dialog.findChild<QCheckBox *>(QStringLiteral("ipBox")));
        QVERIFY(!gatewayEdit->isEnabled());
    } else {
        retype(dialog.findChild<QLineEdit *>(QStringLiteral("ipEdit")), address);
        retype(dialog.findChild<QLineEdit *>(QStringLiteral("netmaskEdit")), netmask);
        retype(gatewayEdit, gateway);
    }
    // Counted right before the click, so the refused rows can show that the click itself caused no
    // command.
    const int commandsBefore = m_emu->commands().size();
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    auto *error = dialog.findChild<QLabel *>(QStringLiteral("validationErrorLabel"));
    if (!refusal.isEmpty()) {
        QVERIFY(dialog.isVisible());
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), refusal);
        // The suggestion is already in the edit, ready for a second click. The text is normalized
        // first, since the edit works under an address mask.
        QCOMPARE(PxaGui::normalizedIpv4Text(gatewayEdit->text()), suggestion);
        SAVE_SCREENSHOT(&dialog, QStringLiteral("deviceinfodialog-refused-%1")
                                     .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        // Nothing was sent.
        QCoreApplication::processEvents();
        // The events processed just before give a queued send its chance to show up; comparing at
        // once could miss it.
        QCOMPARE(m_emu->commands().size(), commandsBefore);
        // Ok must stay usable, because the message asks the user to click it again.
        QVERIFY(button(&dialog, QDialogButtonBox::Ok)->isEnabled());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(prompter->boxes.isEmpty());
    const QByteArray stored = m_emu->storedEntry(0);
    QCOMPARE(u32At(stored, 18), storedAddress);
    QCOMPARE(u32At(stored, 14), storedGateway);
    QCOMPARE(int(stored.at(2)), storedPrefix);
}

// Selecting another type has to replace the flags and not carry them over, since the same bit can
// mean something else, or nothing, for the new type.
void TestDeviceDialogs::deviceInfoTypeChangeSendsVendorDataOnly()
{
    Entry entry;
    entry.type = 273;
    entry.options = 0x80000003; // Analog, AES and a bit the dialog does not show
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    DeviceInfoDialog dialog(m_device, nullptr);
    QVERIFY(showDialog(&dialog));

    auto *typeBox = dialog.findChild<QSpinBox *>(QStringLiteral("deviceIdBox"));
    typeBox->setFocus();
    QTest::keyClick(typeBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typeBox, QStringLiteral("176"));
    QCOMPARE(typeBox->value(), 176);
    // Type 176 names only flag 0, which it fixes.
    QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("flag0Box"))->isVisible());
    QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("flag1Box"))->isVisible());
    // The expected name is asked from the same function, with "-- unknown --" for a type that has
    // none, so the check holds whether or not type 176 is named.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("deviceTypeLineEdit"))->text(),
             Pxl::deviceTypeName(176).isEmpty() ? QStringLiteral("-- unknown --") : Pxl::deviceTypeName(176));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("deviceinfodialog-type-changed"));
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);

    // One write: the short form with the system vendor data entry alone; the
    // new type's flags start from zero plus its checked visible box.
    QCOMPARE(m_emu->payloadsOfType(0x02, 5).size(), 1);
    // Of the options 0x80000003 neither bit 1 nor the unseen bit 31 survives; 0x1 is the one
    // visible box. Serial 4711 and vendor 1 come unchanged from the entry.
    QCOMPARE(m_emu->writtenData(0x02).toHex(),
             (QByteArray::fromHex("0100") + DeviceDataEntries::systemVendorData(0x1, 176, 4711, 1)).toHex());
    // The emulator has put the record into its stored entry, the type at offset 0 and the options
    // at 22.
    const QByteArray stored = m_emu->storedEntry(0);
    QCOMPARE(u16At(stored, 0), quint16(176));
    QCOMPARE(u32At(stored, 22), 0x1u);
}

void TestDeviceDialogs::deviceInfoWritesVendorSerial_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("typed"); // empty: only the name changes
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("text of a vendor-4 device") << 4 << modelInfo(0x0042, "Sub 18", false, 0, "AB-77") << "CD-1234"
                                               << modelInfo(0x0042, "Sub 18", false, 0, "CD-1234");
    QTest::newRow("number") << 1 << modelInfo(0x0042, "Mon", true, 812) << "900" << modelInfo(0x0042, "Mon", true, 900);
    // The box cannot display 65535, so reading its value back would change the number. Only the
    // name is edited here, and the stored element must come out byte for byte as it was.
    QTest::newRow("a number the box cannot show is kept")
        << 1 << modelInfo(0x0042, "Mon", true, 65535) << "" << modelInfo(0x0042, "Mon", true, 65535);
}

void TestDeviceDialogs::deviceInfoWritesVendorSerial()
{
    QFETCH(int, vendor);
    QFETCH(QByteArray, element);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    Entry entry;
    entry.vendor = quint8(vendor);
    QVERIFY(startDevice({entry.bytes()}, {element}));
    DeviceInfoDialog dialog(m_device, nullptr);
    QVERIFY(showDialog(&dialog));
    auto *stack = dialog.findChild<QStackedWidget *>(QStringLiteral("serialNoVendorStack"));
    QVERIFY(stack->isVisible());
    // The spin box is looked for first because it contains a line edit of its own; searching for a
    // line edit first would find that inner one on the number page.
    QWidget *serial = stack->currentWidget()->findChild<QAbstractSpinBox *>();
    if (!serial)
        serial = stack->currentWidget()->findChild<QLineEdit *>();
    QVERIFY(serial);
    if (typed.isEmpty()) {
        retype(dialog.findChild<QLineEdit *>(QStringLiteral("deviceNameLineEdit")), QStringLiteral("Renamed"));
    } else {
        serial->setFocus();
        QTest::keyClick(serial, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(serial, typed);
    }
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    // One write: the model information entry to component 0, or the device data.
    QCOMPARE(m_emu->payloadsOfType(0x02, 5).size(), 1);
    // Compares the whole element, so model id, name and validity flag are checked to be untouched
    // along with the new serial.
    QCOMPARE(m_emu->storedElement(0).toHex(), expected.toHex());
    // Without a typed serial the write was the device data, to which the checks below do not
    // apply.
    if (typed.isEmpty())
        return;
    QCOMPARE(m_emu->writtenData(0x02).toHex(), (QByteArray::fromHex("0100") + expected).toHex());
    QVERIFY(readBack());
    // A second dialog on the data just read must choose the same page and show the typed serial,
    // which covers reading as well as writing.
    DeviceInfoDialog again(m_device, nullptr);
    QCOMPARE(again.findChild<QStackedWidget *>(QStringLiteral("serialNoVendorStack"))->currentIndex(),
             stack->currentIndex());
    const auto *text = again.findChild<QLineEdit *>(QStringLiteral("serialNoVendorStringBox"));
    const auto *number = again.findChild<QSpinBox *>(QStringLiteral("serialNoVendorNumBox"));
    QCOMPARE(vendor == 4 ? text->text() : QString::number(number->value()), typed);
}

void TestDeviceDialogs::deviceInfoReportsFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("rejected") << "reject" << "Request to set Device Info was rejected by \"Stage Left\".";
    QTest::newRow("timed out") << "drop" << "Request to set Device Info on \"Stage Left\" timed out.";
}

void TestDeviceDialogs::deviceInfoReportsFailures()
{
    // Both faults have to end the same way: one error box, the dialog closed and the old name
    // still stored. Only the wording differs.
    QFETCH(QString, fault);
    QFETCH(QString, text);
    Entry entry;
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    RecordingPrompterGuard prompter;
    DeviceInfoDialog dialog(m_device, nullptr);
    QVERIFY(showDialog(&dialog));
    retype(dialog.findChild<QLineEdit *>(QStringLiteral("deviceNameLineEdit")), QStringLiteral("Renamed"));
    if (fault == QLatin1String("reject")) {
        // Set after the dialog is open, because startDevice itself needs the device to answer its
        // read.
        m_emu->faults().errorCode = 3;
        m_emu->faults().errorCount = -1;
    } else {
        // A share of 1.0 loses all incoming commands, so no reply comes and the request runs into
        // its timeout.
        m_emu->faults().dropIncoming = 1.0;
    }
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    // Checked right after the click: while the request is pending the buttons are disabled, so a
    // second click cannot send it again.
    QVERIFY(!dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isEnabled());
    // Allows more time than the waits for success, because a dropped request has to run out before
    // the box appears.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 30000);
    const RecordingPrompter::Box &box = prompter->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Failed Setting Device Info"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(QByteArray(m_emu->storedEntry(0).constData() + 33), QByteArray("Stage Left"));
}

// --- model info dialog -----------------------------------------------------

void TestDeviceDialogs::modelInfoDialogWritesEditedRows()
{
    Entry entry;
    entry.components = 2;
    // Each entry has an element of its own, which becomes one row of the table.
    QVERIFY(startDevice({entry.bytes(), entry.bytes()},
                        {modelInfo(0x00a3, "Mon 12", true, 812), modelInfo(0x00a4, "Mon 15", true, 813)}));
    RecordingPrompterGuard prompter;
    ModelInfoDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Model Info for \"Stage Left\""));
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("modelInfoTable"));
    QCOMPARE(table->model()->rowCount(), 2);
    QPushButton *ok = button(&dialog, QDialogButtonBox::Ok);
    // Ok becomes available with the first edited cell.
    QVERIFY(!ok->isEnabled());

    // Edit the second row's model id and the first row's serial in their editors.
    editCell(table, 1, 0, QStringLiteral("1234"));
    // The typed digits are read as hexadecimal: 1234 becomes 0x1234, not 0x04d2.
    QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("0x1234"));
    // An edited cell takes the alert colour, so the user can see which values have not been sent
    // yet.
    QCOMPARE(table->model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(),
             GlobalStyleParams::instance()->semiAlertFontColor());
    QVERIFY(ok->isEnabled());
    editCell(table, 0, 2, QStringLiteral("900"));
    QCOMPARE(table->model()->index(0, 2).data().toInt(), 900);
    SAVE_SCREENSHOT(&dialog, QStringLiteral("modelinfodialog-edited"));

    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(prompter->boxes.isEmpty());
    // Row 0 goes to element 0 and row 1 to element 1. In each, only the edited field differs from
    // the start: serial 900 in one, model id 0x1234 in the other.
    QCOMPARE(m_emu->storedElement(0).toHex(), modelInfo(0x00a3, "Mon 12", true, 900).toHex());
    QCOMPARE(m_emu->storedElement(1).toHex(), modelInfo(0x1234, "Mon 15", true, 813).toHex());
    // A busy cursor must be taken off again once the writes are done.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestDeviceDialogs::modelInfoDialogReportsOneFailure()
{
    Entry entry;
    entry.components = 2;
    QVERIFY(startDevice({entry.bytes(), entry.bytes()},
                        {modelInfo(1, "A", true, 1), modelInfo(2, "B", true, 2)}));
    RecordingPrompterGuard prompter;
    ModelInfoDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    auto *table = dialog.findChild<QTableView *>(QStringLiteral("modelInfoTable"));
    for (int row = 0; row < 2; ++row)
        editCell(table, row, 1, QStringLiteral("Renamed"));
    // Both writes are refused: one box all the same. The device reads its
    // data again after each failure, once the dialog has seen it.
    const auto reads = [this] {
        return m_emu->payloadsOfType(0x02).size() - m_emu->payloadsOfType(0x02, 5).size();
    };
    // Taken before the faults are set, so the reads made by startDevice are not mistaken for those
    // that follow a failure.
    const int readsBefore = reads();
    m_emu->faults().errorCode = 3;
    // With -1 the refusal is not used up by the first command; both writes have to meet it.
    m_emu->faults().errorCount = -1;
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_emu->payloadsOfType(0x02, 50).size(), 2, 20000);
    // Two more reads mean that the dialog has seen both failures. Counting the boxes earlier could
    // find one simply because the second failure had not arrived.
    QTRY_VERIFY_WITH_TIMEOUT(reads() >= readsBefore + 2, 20000);
    QCOMPARE(prompter->boxes.size(), 1);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Setting Model Info"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Something went wrong while trying to assign new model data to \"Stage Left\":\n"
                            "Request rejected by device."));
    QVERIFY(!dialog.isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// --- vendor data and vendor id ---------------------------------------------

void TestDeviceDialogs::vendorDataDialogSendsTheRecord()
{
    Entry entry;
    entry.type = 273;
    entry.options = 0xFFFC0005; // bits 18 to 31 and flags 0 and 2
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    const Pxl::VendorNameMap vendors{{1, QStringLiteral("Vantrel")}, {29, QStringLiteral("Orvik")}};
    RecordingPrompterGuard prompter;
    // The dialog shows the device's present values first; the test changes flags, vendor and
    // serial and leaves the type alone.
    VendorDataDialog dialog(m_device, &vendors);
    QVERIFY(showDialog(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("System Vendor Data"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("connLabel"))->text(),
             QStringLiteral("Enter Vendor Data for \"Stage Left\" (%1):").arg(Emu::UdpEmulator::address(2).toString()));
    // A flag the type names has its name in brackets; flag 7, which type 273 does not name, shows
    // its number alone.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("flagLabel2"))->text(), QStringLiteral("Flag 2 (Dante)"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("flagLabel7"))->text(), QStringLiteral("Flag 7"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("vidDisplay"))->text(), QStringLiteral("Vantrel"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("vendordatadialog"));

    // Every box unchecked, another vendor and serial typed in.
    for (int n = 0; n < VendorDataDialog::FlagCount; ++n) {
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("flagBox%1").arg(n));
        // toggle flips the state, so boxes that are already clear must be skipped. Here only 0 and
        // 2 are set.
        if (box->isChecked())
            toggle(box);
    }
    auto *vid = dialog.findChild<QSpinBox *>(QStringLiteral("vidBox"));
    vid->setFocus();
    QTest::keyClick(vid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(vid, QStringLiteral("29"));
    // The name follows the number as it is typed, before anything is sent.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("vidDisplay"))->text(), QStringLiteral("Orvik"));
    auto *serial = dialog.findChild<QSpinBox *>(QStringLiteral("serialNumberSpinBox"));
    serial->setFocus();
    QTest::keyClick(serial, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(serial, QStringLiteral("1001"));
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(prompter->boxes.isEmpty());

    // The high bits without a box are kept: 0xFFFC0005 with flags 0 and 2 cleared gives
    // 0xFFFC0000. This differs from a type change in the device info dialog, which starts the
    // options from zero.
    QCOMPARE(m_emu->writtenData(0x02).toHex(),
             (QByteArray::fromHex("0100") + DeviceDataEntries::systemVendorData(0xFFFC0000, 273, 1001, 29)).toHex());
    // The program's copy is refreshed first, so the values below come from the device and not from
    // the dialog.
    QVERIFY(readBack());
    QCOMPARE(quint8(m_device->deviceData().vendorId()), quint8(29));
    QCOMPARE(m_device->deviceData().pcbSerialNumber(), quint16(1001));
    QCOMPARE(m_device->deviceData().hardwareOptions(), 0xFFFC0000u);
}

// A demo device has neither a serial port nor an address: the heading names
// the device alone, without empty brackets.
void TestDeviceDialogs::vendorDataDialogOfADemoDeviceNamesNoConnection()
{
    Pxl::MockDeviceBuilder builder(m_registry.get());
    builder.setDeviceTypeId(176);
    builder.setName(QStringLiteral("DEMO Amp"));
    std::unique_ptr<Pxa::MockDevice> device = builder.build();
    // Confirms the precondition, for only an empty connection text makes the heading end after the
    // name.
    QVERIFY(device->connectionInfo().toString().isEmpty());
    RecordingPrompterGuard prompter;
    VendorDataDialog dialog(device.get(), nullptr);
    QVERIFY(showDialog(&dialog));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("connLabel"))->text(),
             QStringLiteral("Enter Vendor Data for \"DEMO Amp\":"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("vendordatadialog_demo_device"));
}

void TestDeviceDialogs::vendorDataDialogReportsFailure()
{
    Entry entry;
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    RecordingPrompterGuard prompter;
    VendorDataDialog dialog(m_device, nullptr);
    QVERIFY(showDialog(&dialog));
    // Going offline keeps Ok enabled; the request then fails.
    m_emu->faults().dropIncoming = 1.0;
    // Taken offline only after the dialog is open, so the test sees how an open dialog reacts.
    m_device->setOnline(false);
    QVERIFY(button(&dialog, QDialogButtonBox::Ok)->isEnabled());
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 30000);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Sending Vendor Data"));
    // The text is compared in full, including the space before the line break.
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Sending vendor data on \"Stage Left\" failed: \nRequest timed out."));
    QTRY_VERIFY(!dialog.isVisible());
}

void TestDeviceDialogs::vendorIdDialogFollowsSelectionAndDevice()
{
    Entry entry;
    entry.name = "<i>Amp</i>";
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    // Id 29 is listed first on purpose: the selector must still go by ascending id, so Vantrel (1)
    // is at index 0 and Orvik (29) at index 1.
    const Pxl::VendorNameMap vendors{{29, QStringLiteral("Orvik")}, {1, QStringLiteral("Vantrel")}};
    RecordingPrompterGuard prompter;
    VendorIdDialog dialog(m_device, &vendors);
    QVERIFY(showDialog(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Vendor Id..."));
    // The device's own text is escaped in the rich-text heading.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("headerLabel"))->text(),
             QStringLiteral("<h2>Change Vendor Id for \"&lt;i&gt;Amp&lt;/i&gt;\":</h2>"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("currentVendorDisplay"))->text(), QStringLiteral("Vantrel"));
    auto *selector = dialog.findChild<QComboBox *>(QStringLiteral("vendorSelector"));
    QCOMPARE(selector->count(), 2);
    QCOMPARE(selector->itemText(0), QStringLiteral("Vantrel"));
    QCOMPARE(selector->itemData(1).toInt(), 29);
    // The dialog starts on the vendor the device has now, and Ok is disabled because there is
    // nothing to change yet.
    QCOMPARE(selector->currentIndex(), 0);
    QPushButton *ok = button(&dialog, QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("vendoriddialog"));

    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    QCOMPARE(selector->currentIndex(), 1);
    QVERIFY(ok->isEnabled());
    // Unlike the vendor data dialog, this one disables Ok while the device is offline, and enables
    // it again by itself when the device returns.
    m_device->setOnline(false);
    QVERIFY(!ok->isEnabled());
    m_device->setOnline(true);
    QVERIFY(ok->isEnabled());

    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    QVERIFY(prompter->boxes.isEmpty());
    QCOMPARE(quint8(m_emu->storedEntry(0).at(65)), quint8(29));
    // Only the vendor changes. Options 0, type 128 and serial 4711 are sent back as the device
    // reported them, since the record carries all four values together.
    QCOMPARE(m_emu->writtenData(0x02).toHex(),
             (QByteArray::fromHex("0100") + DeviceDataEntries::systemVendorData(0, 128, 4711, 29)).toHex());
}

// --- PIN dialog ------------------------------------------------------------

void TestDeviceDialogs::pinDialogValidation_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("error");
    // The last two columns are separate because an incomplete entry is neither acceptable nor an
    // error; the error shows only when both edits hold four digits that differ.
    QTest::newRow("both empty") << "" << "" << false << false;
    QTest::newRow("one empty") << "1234" << "" << false << false;
    QTest::newRow("three and four digits") << "123" << "1234" << false << false;
    // The edit drops the letters and keeps "12", which leaves the PIN incomplete.
    QTest::newRow("letters are not taken") << "12ab" << "1234" << false << false;
    QTest::newRow("match") << "1234" << "1234" << true << false;
    QTest::newRow("mismatch") << "1234" << "4321" << false << true;
}

void TestDeviceDialogs::pinDialogValidation()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, ok);
    QFETCH(bool, error);
    Entry entry;
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    Ovu::SetPasswordDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    auto *edit1 = dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit1"));
    auto *edit2 = dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit2"));
    auto *errorLabel = dialog.findChild<QLabel *>(QStringLiteral("errorLabel"));
    QTest::keyClicks(edit1, first);
    QTest::keyClicks(edit2, second);
    QCOMPARE(button(&dialog, QDialogButtonBox::Ok)->isEnabled(), ok);
    QCOMPARE(errorLabel->isVisible(), error);
    // The rest applies to the mismatch row alone, the only one with an error to hide.
    if (!error)
        return;
    QCOMPARE(errorLabel->text(), QStringLiteral("Error: The repeated PIN is not the same!"));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("setpassworddialog-mismatch"));
    // Clearing one edit hides the error; the row keeps its height.
    const int height = dialog.height();
    QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit2, Qt::Key_Delete);
    QVERIFY(!errorLabel->isVisible());
    QCOMPARE(dialog.height(), height);
}

void TestDeviceDialogs::pinEditTakesDigitsWhereverItIsEntered_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("shown");
    // Both edits, three click positions and the Tab key are spread over the rows, since each way
    // of entering could place the cursor differently.
    QTest::newRow("first PIN, clicked at its right end") << "pwEdit1" << "right" << false;
    QTest::newRow("first PIN, clicked in the middle") << "pwEdit1" << "middle" << false;
    QTest::newRow("first PIN, clicked at its left end") << "pwEdit1" << "left" << false;
    QTest::newRow("repeated PIN, clicked at its right end") << "pwEdit2" << "right" << false;
    QTest::newRow("repeated PIN, reached with Tab") << "pwEdit2" << "tab" << false;
    QTest::newRow("repeated PIN shown, clicked at its right end") << "pwEdit2" << "right" << true;
    QTest::newRow("first PIN shown, clicked in the middle") << "pwEdit1" << "middle" << true;
}

// A click anywhere in a PIN edit, or the focus, puts the cursor after the
// digits typed, where typing enters the next digit; the edit shows as many
// digits (or dots) as are typed, and the empty edit its placeholder alone.
void TestDeviceDialogs::pinEditTakesDigitsWhereverItIsEntered()
{
    QFETCH(QString, edit);
    QFETCH(QString, entry);
    QFETCH(bool, shown);
    Entry device;
    QVERIFY(startDevice({device.bytes()}, {QByteArray()}));
    Ovu::SetPasswordDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    auto *first = dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit1"));
    auto *second = dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit2"));
    auto *target = dialog.findChild<QLineEdit *>(edit);
    auto *showBox = dialog.findChild<QCheckBox *>(QStringLiteral("showPasswdBox"));
    // Stops here if one of the widgets is missing; the steps below use all of them without further
    // checks.
    QVERIFY(first && second && target && showBox);
    if (shown)
        QTest::mouseClick(showBox, Qt::LeftButton);
    QCOMPARE(target->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
    QCOMPARE(target->maxLength(), 4);
    // The edit draws its placeholder while it holds no digit (QLineEdit's
    // rule) and its display text always: an empty edit must display nothing.
    auto placeholderAlone = [](QLineEdit *e) { return !e->text().isEmpty() || e->displayText().isEmpty(); };
    // The hiding character depends on the style, so the expected text is built from the style of
    // the edit itself rather than from a fixed dot.
    auto dots = [target](int count) {
        return QString(count, QChar(target->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, target)));
    };
    // The user's way into the edit: away first (the check box), then back.
    auto enter = [&] {
        // Two clicks leave the box as it was but move the focus out of the edit, so that each
        // entry really starts from outside.
        QTest::mouseClick(showBox, Qt::LeftButton);
        QTest::mouseClick(showBox, Qt::LeftButton);
        // A failed check inside the lambda leaves only the lambda. For that reason the test asks
        // currentTestFailed() after each enter().
        QVERIFY(showBox->hasFocus());
        if (entry == QLatin1String("tab")) {
            // Starts in the first edit, from where Tab leads to the repeated one, so this way of
            // entering suits rows for pwEdit2.
            QTest::mouseClick(first, Qt::LeftButton);
            QTest::keyClick(first, Qt::Key_Tab);
        } else {
            // The side positions lie three pixels inside the edge, far from the text when the edit
            // is empty or partly filled.
            const QPoint at = entry == QLatin1String("right")    ? QPoint(target->width() - 3, target->height() / 2)
                              : entry == QLatin1String("middle") ? target->rect().center()
                                                                 : QPoint(3, target->height() / 2);
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        }
        QVERIFY(target->hasFocus());
    };

    // Nothing typed: nothing of a mask is drawn, only the placeholder.
    QCOMPARE(target->placeholderText(), QStringLiteral("PIN"));
    QCOMPARE(target->text(), QString());
    QCOMPARE(target->displayText(), QString());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("setpassworddialog-empty%1").arg(shown ? "-shown" : ""));
    enter();
    if (QTest::currentTestFailed())
        return;
    // Wherever the click landed, an empty edit has its cursor at the start.
    QCOMPARE(target->cursorPosition(), 0);
    QVERIFY(placeholderAlone(target));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("setpassworddialog-entered%1").arg(shown ? "-shown" : ""));

    // Two digits: the edit shows two, hidden or not, so that the user sees
    // that two are missing (not four dots of which two stand for blanks).
    QTest::keyClicks(target, QStringLiteral("12"));
    QCOMPARE(target->text(), QStringLiteral("12"));
    // Two digits are kept but not accepted; the PIN needs all four.
    QVERIFY(!target->hasAcceptableInput());
    QCOMPARE(target->displayText(), shown ? QStringLiteral("12") : dots(2));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("setpassworddialog-partly%1").arg(shown ? "-shown" : ""));

    // Back into the edit wherever the user clicks: the cursor waits on the
    // first blank, and the next digits follow the first two.
    enter();
    if (QTest::currentTestFailed())
        return;
    // Behind "12", whether the click was left of the digits, on them or right of them.
    QCOMPARE(target->cursorPosition(), 2);
    // The x is dropped without disturbing the digits around it, so 3 and 4 complete "1234".
    QTest::keyClicks(target, QStringLiteral("3x4"));
    QCOMPARE(target->text(), QStringLiteral("1234"));
    QVERIFY(target->hasAcceptableInput());
    QCOMPARE(target->displayText(), shown ? QStringLiteral("1234") : dots(4));
    SAVE_SCREENSHOT(&dialog, QStringLiteral("setpassworddialog-typed%1").arg(shown ? "-shown" : ""));

    // A digit deleted between others: the rest move up and the next one
    // entered goes at the end again.
    QTest::keyClick(target, Qt::Key_Home);
    QTest::keyClick(target, Qt::Key_Right);
    QTest::keyClick(target, Qt::Key_Delete);
    QCOMPARE(target->text(), QStringLiteral("134"));
    QCOMPARE(target->cursorPosition(), 1);
    enter();
    if (QTest::currentTestFailed())
        return;
    // Entering moves the cursor from 1 to the end at 3, and the 5 makes "1345" instead of "1534".
    QCOMPARE(target->cursorPosition(), 3);
    QTest::keyClicks(target, QStringLiteral("5"));
    QCOMPARE(target->text(), QStringLiteral("1345"));

    // Emptied again: the placeholder alone, the cursor at the start.
    QTest::keyClick(target, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(target, Qt::Key_Backspace);
    QCOMPARE(target->text(), QString());
    // Checked again after deleting, since the limit must not change with the content.
    QCOMPARE(target->maxLength(), 4);
    QCOMPARE(target->displayText(), QString());
    QCOMPARE(target->cursorPosition(), 0);
    // Letters never enter an empty edit either.
    QTest::keyClicks(target, QStringLiteral("ab"));
    QCOMPARE(target->text(), QString());
    QVERIFY(placeholderAlone(target));
}

// As a user sets a PIN: a click into each edit and four digits each, wherever
// the click lands, make "Set PIN" available.
void TestDeviceDialogs::pinDialogTakesPinsTypedAfterClicks()
{
    Entry device;
    QVERIFY(startDevice({device.bytes()}, {QByteArray()}));
    Ovu::SetPasswordDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    QPushButton *ok = button(&dialog, QDialogButtonBox::Ok);
    auto *errorLabel = dialog.findChild<QLabel *>(QStringLiteral("errorLabel"));
    for (const char *name : {"pwEdit1", "pwEdit2"}) {
        // Ok is disabled before each of the two edits is filled: at first because both are empty,
        // then because the repeated PIN is still missing.
        QVERIFY(!ok->isEnabled());
        auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name));
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 3, edit->height() / 2));
        QTest::keyClicks(edit, QStringLiteral("2580"));
        QCOMPARE(edit->text(), QStringLiteral("2580"));
    }
    QVERIFY(ok->isEnabled());
    QVERIFY(!errorLabel->isVisible());
    SAVE_SCREENSHOT(&dialog, QStringLiteral("setpassworddialog-clicked-and-typed"));
}

void TestDeviceDialogs::pinDialogSetsPin_data()
{
    QTest::addColumn<bool>("lock");
    // The flag byte of the entry that is sent, 15 being 0x0f and 5 being 0x05 as in
    // entryLayouts_data. The next column is the flag word the device reports afterwards, where
    // locking adds 0x0004.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("flagWord");
    QTest::newRow("lock at once") << true << 15 << 0x0006;
    QTest::newRow("screen stays unlocked") << false << 5 << 0x0002;
}

void TestDeviceDialogs::pinDialogSetsPin()
{
    QFETCH(bool, lock);
    QFETCH(int, flags);
    QFETCH(int, flagWord);
    Entry entry;
    entry.name = "Foyer";
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    RecordingPrompterGuard prompter;
    Ovu::SetPasswordDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set PIN for \"Foyer\"..."));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("explanationLabel"))->text(),
             QStringLiteral("Set a PIN consisting of 4 digits to lock the device screen of \"Foyer\""));
    QPushButton *ok = button(&dialog, QDialogButtonBox::Ok);
    QCOMPARE(ok->text(), QStringLiteral("Set PIN"));
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit1")), QStringLiteral("1234"));
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit2")), QStringLiteral("1234"));
    auto *lockBox = dialog.findChild<QCheckBox *>(QStringLiteral("lockScreenBox"));
    // Locking at once is the default, so only the other row has to click the box.
    QVERIFY(lockBox->isChecked());
    if (!lock)
        QTest::mouseClick(lockBox, Qt::LeftButton);
    auto *show = dialog.findChild<QCheckBox *>(QStringLiteral("showPasswdBox"));
    // Showing the PIN affects both edits and must not change what is sent; the digest below is the
    // same for both rows.
    QTest::mouseClick(show, Qt::LeftButton);
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit2"))->echoMode(), QLineEdit::Normal);
    SAVE_SCREENSHOT(&dialog, lock ? QStringLiteral("setpassworddialog") : QStringLiteral("setpassworddialog-nolock"));

    // Nothing of the PIN or its digest reaches the log.
    LogRecorder log;
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    // Read while the recorder still lives, so this exchange is searched as well. It also brings
    // the new flag word into the device object for the check further down.
    QVERIFY(readBack());
    const QStringList lines = log.lines();
    // With an empty log the loop below would pass without checking anything.
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines) {
        // The three checks look for the PIN itself, for the start of its digest as plain hex and
        // for the same bytes printed with a space between them.
        QVERIFY2(!line.contains(QLatin1String("1234")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("8a38e5"), Qt::CaseInsensitive), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("8a 38"), Qt::CaseInsensitive), qPrintable(line));
    }
    QVERIFY(prompter->boxes.isEmpty());

    // Two leading bytes and the 14-byte entry: id and length, flag byte, three zeros and the first
    // eight bytes of the digest. The PIN itself is not sent.
    QCOMPARE(m_emu->writtenData(0x02).toHex(),
             (QByteArray::fromHex("0100") + QByteArray::fromHex("0a0e") + char(flags)
              + QByteArray::fromHex("000000" "8a38e58ad17ebef6"))
                 .toHex());
    QCOMPARE(m_emu->storedPinDigest().toHex(), QByteArray("8a38e58ad17ebef6"));
    QCOMPARE(int(m_device->deviceData().flags()), flagWord);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestDeviceDialogs::pinDialogReportsFailures_data()
{
    // As in deviceInfoReportsFailures, "reject" makes the device answer with an error and "drop"
    // makes it stay silent.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("rejected") << "reject" << "Request rejected by device.";
    QTest::newRow("timed out") << "drop" << "Request timed out.";
}

void TestDeviceDialogs::pinDialogReportsFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    Entry entry;
    QVERIFY(startDevice({entry.bytes()}, {QByteArray()}));
    RecordingPrompterGuard prompter;
    Ovu::SetPasswordDialog dialog(m_device);
    QVERIFY(showDialog(&dialog));
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit1")), QStringLiteral("9876"));
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("pwEdit2")), QStringLiteral("9876"));
    // The PIN is typed before the fault is set, so only the request sent by the click can fail.
    if (fault == QLatin1String("reject")) {
        m_emu->faults().errorCode = 3;
        m_emu->faults().errorCount = -1;
    } else {
        m_emu->faults().dropIncoming = 1.0;
    }
    QTest::mouseClick(button(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(prompter->boxes.size(), 1, 30000);
    QCOMPARE(prompter->boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(prompter->boxes.first().title, QStringLiteral("Error Setting PIN"));
    QCOMPARE(prompter->boxes.first().text,
             QStringLiteral("Something went wrong while trying to set a new PIN on \"Stage Left\":\n") + reason);
    QTRY_VERIFY(!dialog.isVisible());
    // Neither a refused nor a lost request may leave a digest in the device.
    QVERIFY(m_emu->storedPinDigest().isEmpty());
    // Polled, since the cursor may be restored only after the dialog has gone.
    QTRY_VERIFY(QApplication::overrideCursor() == nullptr);
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included below for its slots and meta-object to exist.
HALCYRA_WIDGET_TEST_MAIN(TestDeviceDialogs)
#include "tst_devicedialogs.moc"
