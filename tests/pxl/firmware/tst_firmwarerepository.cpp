// The firmware repository: indexing of firmware, bootloader and
// preset-library files by their names, look-ups per device, bootloader
// choice and deciphering.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "pxl/firmware/firmwarerepositoryuniversal.h"
#include "pxa/identity/devicedata.h"
#include "support/devicedatafixture.h"
#include "support/firmwarefiles.h"
#include "support/logcapture.h"
#include "support/testmain.h"
#include "support/testsettings.h"

using Pxa::FirmwareVersionNumber;
using Pxl::FirmwareRepositoryUniversal;

namespace {

const char MissesPart[] =
    "Firmware file %1 misses at least one part of naming scheme \"<name>-<vendorId>-<variantId>-v<version>.sfwu\". Ignoring.";
const char DoesNotObey[] =
    "Firmware file %1 doesn't obey naming scheme \"<name>-<vendorId>-<firmwareId>-v<version>.sfwu\". Ignoring.";

// Device data with the type, vendor, firmware and the model byte (28).
Pxa::DeviceData deviceWithModel(quint16 type, quint8 vendor, quint8 model, const char *firmware = "1.0.0.0")
{
    Pxa::DeviceData data = device(type, firmware, vendor);
    data.mutableFirstEntry()[28] = char(model);
    return data;
}

QStringList warnings(const LogCapture &log)
{
    QStringList out;
    for (const QString &line : log.lines()) {
        if (line.startsWith(QLatin1String("warning: ")))
            out << line.mid(9);
    }
    return out;
}

} // namespace

class TestFirmwareRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firmwareNames_data();
    void firmwareNames();
    void higherVersionWins();
    void sameVersionKeepsTheLaterListed();
    void vendorKeys_data();
    void vendorKeys();
    void modelKeys_data();
    void modelKeys();
    void bootloaderTypeIds_data();
    void bootloaderTypeIds();
    void needsBootloaderUpdate_data();
    void needsBootloaderUpdate();
    void bootloaderPath();
    void presetLibraries_data();
    void presetLibraries();
    void presetLibraryOfSameTypeReplaced();
    void missingFoldersAndTheEmbeddedFolder();
    void decryptFirmware();
};

void TestFirmwareRepository::initTestCase()
{
    useEmptyTestSettings(QStringLiteral("test_pxa_firmware_repository"));
    QLoggingCategory::setFilterRules(QStringLiteral("pxa.firmware.debug=false"));
}

void TestFirmwareRepository::firmwareNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("vendor"); // of a device that should find it; 0: none
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("warning"); // %1: the file name

    // Type 257 adds 1 to the model byte, so variant 7 is model byte 6.
    QTest::newRow("plain") << "fw-01-7-v1.2.3.4.sfwu" << 1 << 257 << "1.2.3.4" << QString();
    QTest::newRow("example") << "kl_tarnix-0x04-200-v0.104.4.14.sfwu" << 4 << 176 << "0.104.4.14" << QString();
    QTest::newRow("capitals") << "fw-01-7-V1.2.3.4.SFWU" << 1 << 257 << "1.2.3.4" << QString();
    QTest::newRow("name with dashes") << "my-fw-name-01-7-v1.2.3.4.sfwu" << 1 << 257 << "1.2.3.4" << QString();
    QTest::newRow("blanks around parts") << "fw- 01 - 7 - v1.2.3.4.sfwu" << 1 << 257 << "1.2.3.4" << QString();
    QTest::newRow("hex vendor") << "fw-fe-7-v1.2.3.4.sfwu" << 254 << 257 << "1.2.3.4" << QString();
    QTest::newRow("vendor 255") << "fw-ff-7-v1.2.3.4.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("vendor 0") << "fw-00-7-v1.2.3.4.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("vendor not hex") << "fw-zz-7-v1.2.3.4.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("no v") << "fw-01-7-1.2.3.4.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("variant not a number") << "fw-01-x-v1.2.3.4.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("three version parts") << "fw-01-7-v1.2.3.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("five version parts") << "fw-01-7-v1.2.3.4.5.sfwu" << 0 << 257 << "" << QString::fromLatin1(DoesNotObey);
    QTest::newRow("three parts") << "a-b-c.sfwu" << 0 << 257 << "" << QString::fromLatin1(MissesPart);
    QTest::newRow("other suffix") << "fw-01-7-v1.2.3.4.bin" << 0 << 257 << "" << QString::fromLatin1(MissesPart);
    QTest::newRow("no suffix") << "fw-01-7-v1" << 0 << 257 << "" << QString::fromLatin1(MissesPart);
}

void TestFirmwareRepository::firmwareNames()
{
    QFETCH(QString, name);
    QFETCH(int, vendor);
    QFETCH(int, type);
    QFETCH(QString, version);
    QFETCH(QString, warning);

    QTemporaryDir dir;
    const QString path = FirmwareFiles::write(dir.path(), name, FirmwareFiles::fwu(")QAT", "fw"));
    QVERIFY(!path.isEmpty());
    LogCapture log;
    FirmwareRepositoryUniversal repository(dir.path(), QString());
    QCOMPARE(warnings(log), warning.isEmpty() ? QStringList() : QStringList{warning.arg(name)});
    QCOMPARE(repository.isEmpty(), vendor == 0);
    if (vendor == 0)
        return;
    const quint8 model = type == 176 ? 0 : 6;
    const Pxa::DeviceData data = deviceWithModel(quint16(type), quint8(vendor), model);
    QCOMPARE(repository.firmwarePath(data), QFileInfo(path).absoluteFilePath());
    QCOMPARE(repository.availableVersion(data), FirmwareVersionNumber(version));
    // Another model of the same vendor finds nothing.
    const Pxa::DeviceData other = deviceWithModel(quint16(type), quint8(vendor), model + 1);
    QCOMPARE(repository.firmwarePath(other), QString());
    QCOMPARE(repository.availableVersion(other), FirmwareVersionNumber());
}

void TestFirmwareRepository::higherVersionWins()
{
    // The listing order of a folder is the file system's; both versions are
    // written in both orders, and the result must not depend on it.
    for (int order = 0; order < 2; ++order) {
        QTemporaryDir dir;
        const QString older = QStringLiteral("fw-01-7-v1.2.3.4.sfwu");
        const QString newer = QStringLiteral("fw-01-7-v1.2.3.5.sfwu");
        for (const QString &name : order == 0 ? QStringList{older, newer} : QStringList{newer, older})
            QVERIFY(!FirmwareFiles::write(dir.path(), name, FirmwareFiles::fwu(")QAT", "fw")).isEmpty());
        LogCapture log;
        FirmwareRepositoryUniversal repository(dir.path(), QString());
        QCOMPARE(warnings(log),
                 QStringList{QStringLiteral("Found surplus firmware file for vendorId= 01 , variantId= 7 ... using the "
                                            "one with highest version number")});
        const Pxa::DeviceData data = deviceWithModel(257, 1, 6);
        QCOMPARE(repository.availableVersion(data), FirmwareVersionNumber(1, 2, 3, 5));
        QCOMPARE(repository.firmwarePath(data), QDir(dir.path()).absoluteFilePath(newer));
    }
}

void TestFirmwareRepository::sameVersionKeepsTheLaterListed()
{
    QTemporaryDir dir;
    QVERIFY(!FirmwareFiles::write(dir.path(), "a-01-7-v1.2.3.4.sfwu", "x").isEmpty());
    QVERIFY(!FirmwareFiles::write(dir.path(), "b-0x01-7-v1.2.3.4.sfwu", "y").isEmpty());
    const QStringList listed = QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted);
    QCOMPARE(listed.size(), 2);
    LogCapture log;
    FirmwareRepositoryUniversal repository(dir.path(), QString());
    const QString vendorPart = listed.last().startsWith(QLatin1Char('a')) ? QStringLiteral("01") : QStringLiteral("0x01");
    QCOMPARE(warnings(log), QStringList{QStringLiteral("Found surplus firmware file for vendorId= %1 , variantId= 7 ... "
                                                       "using the one with highest version number")
                                            .arg(vendorPart)});
    QCOMPARE(repository.firmwarePath(deviceWithModel(257, 1, 6)), QDir(dir.path()).absoluteFilePath(listed.last()));
}

void TestFirmwareRepository::vendorKeys_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("vendorKey");
    for (int v : {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33})
        QTest::addRow("vendor %d", v) << v << 1;
    for (int v : {1, 2, 3, 4, 9, 18, 28, 29, 34, 255})
        QTest::addRow("vendor %d", v) << v << v;
}

void TestFirmwareRepository::vendorKeys()
{
    QFETCH(int, vendor);
    QFETCH(int, vendorKey);
    QCOMPARE(int(FirmwareRepositoryUniversal::firmwareKey(deviceWithModel(257, quint8(vendor), 0)).vendorKey), vendorKey);

    // Devices of vendor 12 and vendor 1 share vendor 1's file; vendor 4 finds
    // only its own, written as 4 or as 0x04.
    QTemporaryDir dir;
    const QString one = FirmwareFiles::write(dir.path(), "fw-1-7-v1.0.0.0.sfwu", "1");
    const QString four = FirmwareFiles::write(dir.path(), "fw-0x04-8-v1.0.0.0.sfwu", "4");
    FirmwareRepositoryUniversal repository(dir.path(), QString());
    const QString expected = vendorKey == 1 ? one : QString();
    QCOMPARE(repository.firmwarePath(deviceWithModel(257, quint8(vendor), 6)), expected);
    QCOMPARE(repository.firmwarePath(deviceWithModel(257, quint8(vendor), 7)), vendor == 4 ? four : QString());
}

void TestFirmwareRepository::modelKeys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("modelKey");
    QTest::newRow("176, 0") << 176 << 0 << 200;
    QTest::newRow("154, 2") << 154 << 2 << 202;
    QTest::newRow("273, 3") << 273 << 3 << 103;
    QTest::newRow("257, 3") << 257 << 3 << 4;
    QTest::newRow("130, 255") << 130 << 255 << 256;
}

void TestFirmwareRepository::modelKeys()
{
    QFETCH(int, type);
    QFETCH(int, model);
    QFETCH(int, modelKey);
    QCOMPARE(FirmwareRepositoryUniversal::firmwareKey(deviceWithModel(quint16(type), 4, quint8(model))).modelKey, modelKey);
}

void TestFirmwareRepository::bootloaderTypeIds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("typeId");
    for (int t : {128, 133, 135, 140, 153, 155, 157})
        QTest::addRow("%d", t) << t << 135;
    for (int t : {127, 134, 154, 158, 257, 1025})
        QTest::addRow("%d", t) << t << t;
    QTest::newRow("176") << 176 << 273;
    QTest::newRow("273") << 273 << 273;
}

void TestFirmwareRepository::bootloaderTypeIds()
{
    QFETCH(int, type);
    QFETCH(int, typeId);
    QCOMPARE(FirmwareRepositoryUniversal::bootloaderTypeId(deviceWithModel(quint16(type), 4, 0)), typeId);
}

void TestFirmwareRepository::needsBootloaderUpdate_data()
{
    QTest::addColumn<QStringList>("indexed"); // bootloaders of type 273
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("needed");

    QTest::newRow("patch differs") << QStringList() << "0.2.1.1" << "0.2.0.0" << true;
    QTest::newRow("minor differs") << QStringList() << "0.2.1.1" << "0.3.1.1" << true;
    QTest::newRow("major differs") << QStringList() << "0.2.1.1" << "1.2.1.1" << true;
    QTest::newRow("build only, nothing indexed") << QStringList() << "0.2.1.1" << "0.2.1.0" << false;
    QTest::newRow("build only, later build indexed") << QStringList{"0.2.1.1"} << "0.2.1.1" << "0.2.1.0" << true;
    QTest::newRow("build only, same build indexed") << QStringList{"0.2.1.0"} << "0.2.1.1" << "0.2.1.0" << false;
    QTest::newRow("later build of another release") << QStringList{"0.2.2.9"} << "0.2.1.1" << "0.2.1.0" << false;
    QTest::newRow("equal, nothing newer") << QStringList{"0.2.1.1"} << "0.2.1.1" << "0.2.1.1" << false;
    QTest::newRow("equal, newer build") << QStringList{"0.2.1.1", "0.2.1.5"} << "0.2.1.1" << "0.2.1.1" << true;
}

void TestFirmwareRepository::needsBootloaderUpdate()
{
    QFETCH(QStringList, indexed);
    QFETCH(QString, required);
    QFETCH(QString, current);
    QFETCH(bool, needed);

    QTemporaryDir dir;
    for (const QString &v : indexed)
        QVERIFY(!FirmwareFiles::writeBootloader(dir.path(), 273, v).isEmpty());
    // A newer build for another bootloader type does not count.
    QVERIFY(!FirmwareFiles::writeBootloader(dir.path(), 135, QStringLiteral("0.2.1.99")).isEmpty());
    FirmwareRepositoryUniversal repository(dir.path(), QString());
    QCOMPARE(repository.needsBootloaderUpdate(deviceWithModel(176, 4, 0), FirmwareVersionNumber(required),
                                              FirmwareVersionNumber(current)),
             needed);
}

void TestFirmwareRepository::bootloaderPath()
{
    QTemporaryDir dir;
    const QString zero = FirmwareFiles::writeBootloader(dir.path(), 273, QStringLiteral("0.0.0.7"));
    const QString two = FirmwareFiles::writeBootloader(dir.path(), 273, QStringLiteral("0.2.1.1"));
    const QString other = FirmwareFiles::writeBootloader(dir.path(), 135, QStringLiteral("0.2.1.1"));
    FirmwareRepositoryUniversal repository(dir.path(), QString());
    QVERIFY(repository.isEmpty()); // bootloaders are not firmware

    const Pxa::DeviceData amp = deviceWithModel(273, 4, 0);
    QCOMPARE(repository.bootloaderPath(amp, FirmwareVersionNumber(0, 0, 0, 0)), zero);
    QCOMPARE(repository.bootloaderPath(amp, FirmwareVersionNumber(0, 2, 1, 200)), two);
    QCOMPARE(repository.bootloaderPath(deviceWithModel(176, 4, 0), FirmwareVersionNumber(0, 2, 1, 0)), two);
    QCOMPARE(repository.bootloaderPath(deviceWithModel(140, 4, 0), FirmwareVersionNumber(0, 2, 1, 0)), other);
    QCOMPARE(repository.bootloaderPath(amp, FirmwareVersionNumber(0, 2, 2, 1)), QString());
    QCOMPARE(repository.bootloaderPath(deviceWithModel(257, 4, 0), FirmwareVersionNumber(0, 2, 1, 1)), QString());
}

void TestFirmwareRepository::presetLibraries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type"); // -1: not indexed
    QTest::addColumn<int>("version");

    QTest::newRow("plain") << "lib-t5-v3.plib" << 5 << 3;
    QTest::newRow("capitals") << "LIB-T5-V3.PLIB" << 5 << 3;
    QTest::newRow("longer suffix") << "lib-t5-v3.plibx" << 5 << 3;
    QTest::newRow("prefix before the match") << "x.y-lib-t12-v40.plib" << 12 << 40;
    QTest::newRow("no version") << "lib-t5.plib" << -1 << 0;
    QTest::newRow("no name") << "-t5-v3.plib" << -1 << 0;
    QTest::newRow("type too large") << "lib-t99999999999-v3.plib" << -1 << 0;
}

void TestFirmwareRepository::presetLibraries()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, version);

    QTemporaryDir dir;
    QVERIFY(!FirmwareFiles::writePresetLibrary(dir.path(), name).isEmpty());
    LogCapture log;
    FirmwareRepositoryUniversal repository(QString(), dir.path());
    if (type < 0) {
        QCOMPARE(warnings(log), QStringList{QStringLiteral("PresetLib file %1 does not match pattern "
                                                           "\\w+\\-t(\\d+)-v(\\d+)\\.plib . Ignoring.")
                                                .arg(name)});
        QCOMPARE(repository.presetLibVersion(5), qMakePair(false, 0));
        return;
    }
    QCOMPARE(warnings(log), QStringList());
    QCOMPARE(repository.presetLibVersion(uint(type)), qMakePair(true, version));
    QCOMPARE(repository.presetLibVersion(uint(type) + 1).first, false);
}

void TestFirmwareRepository::presetLibraryOfSameTypeReplaced()
{
    QTemporaryDir dir;
    QVERIFY(!FirmwareFiles::writePresetLibrary(dir.path(), "a-t5-v9.plib").isEmpty());
    QVERIFY(!FirmwareFiles::writePresetLibrary(dir.path(), "b-t5-v2.plib").isEmpty());
    const QStringList listed = QDir(dir.path()).entryList(QDir::Files, QDir::Unsorted);
    FirmwareRepositoryUniversal repository(QString(), dir.path());
    // Whatever its version, the later listed file wins.
    QCOMPARE(repository.presetLibVersion(5), qMakePair(true, listed.last().startsWith(QLatin1Char('a')) ? 9 : 2));
}

void TestFirmwareRepository::missingFoldersAndTheEmbeddedFolder()
{
    QTemporaryDir dir;
    // An empty path is no folder, not the working folder (which holds files
    // that fit no naming scheme).
    QVERIFY(QDir::setCurrent(QFINDTESTDATA("tst_firmwarerepository.cpp").section(QLatin1Char('/'), 0, -2)));
    for (const QString &folder : {QDir(dir.path()).filePath(QStringLiteral("none")), QStringLiteral(":/vendor/firmware"),
                                  QString()}) {
        LogCapture log;
        FirmwareRepositoryUniversal repository(folder, folder.isEmpty() ? QString()
                                                                        : QDir(dir.path()).filePath(QStringLiteral("presetlib")));
        QCOMPARE(log.lines(), QStringList());
        QVERIFY(repository.isEmpty());
        const Pxa::DeviceData amp = deviceWithModel(176, 4, 0);
        QCOMPARE(repository.availableVersion(amp), FirmwareVersionNumber());
        QCOMPARE(repository.firmwarePath(amp), QString());
        QCOMPARE(repository.bootloaderPath(amp, FirmwareVersionNumber(0, 0, 0, 0)), QString());
        QCOMPARE(repository.presetLibVersion(0).first, false);
    }
}

void TestFirmwareRepository::decryptFirmware()
{
    FirmwareRepositoryUniversal repository{QString(), QString()};
    const QByteArray tag = FirmwareFiles::productTag(2);
    QCOMPARE(repository.decryptFirmware(FirmwareFiles::fwe(tag, "firmware of some length")),
             FirmwareFiles::fwu(tag, "firmware of some length"));
    const Pxa::AbstractBootloaderRepository &asInterface = repository;
    QCOMPARE(asInterface.decryptFirmware(FirmwareFiles::fwe(tag, "abc")), FirmwareFiles::fwu(tag, "abc"));
}

HALCYRA_TEST_MAIN(TestFirmwareRepository)
#include "tst_firmwarerepository.moc"
