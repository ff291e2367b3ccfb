/*
 * Checks how a set of presets becomes one flash image: a boot loader, then a slot per preset, then
 * 0xff up to the flash's size. Two table-driven tests call Pxl::planFlashImage directly and
 * compare its argument list or its refusal, so they need no files. The other three go through a
 * DesignerRig: flashImageRig fills its project and sets the tools, then the manager exports or
 * flashes and answers through callbacks or a signal. One of them rebuilds the image with a Python
 * script, another lets flashrom write it to an emulated chip.
 */
#include <QtTest>

#include "support/pythonoracle.h"
#include "support/testmain.h"

#include "pxa/converter/presetimageexporter.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/metatypes.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/designer/flashlayout.h"
#include "support/designerrig.h"

namespace {

// The size travels beside the path, so the plan can be tested with paths that do not exist. The
// default of 1000 bytes fits the smallest slot in these tables, 0x4000 bytes, so arguments() never
// meets a size refusal.
QList<Pxl::FlashPresetFile> flashImagePresets(int count, qint64 size = 1000)
{
    QList<Pxl::FlashPresetFile> files;
    for (int i = 0; i < count; ++i)
        files.append({QStringLiteral("/t/%1.preset").arg(i), size});
    return files;
}

// Builds the part of the argument list that belongs to the presets. Offsets are in decimal, unlike
// the hexadecimal bounds after -fill: first 131072 and stride 32768 give 131072, 163840 and
// 196608. A count of 0 gives an empty list.
QStringList flashImagePresetArgs(int count, qint64 first, qint64 stride)
{
    QStringList args;
    for (int i = 0; i < count; ++i)
        args << QStringLiteral("/t/%1.preset").arg(i) << "-binary" << "-bit-reverse" << "-offset"
             << QString::number(first + i * stride);
    return args;
}

QString flashImageSourceDir()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/pxl/designer");
}

} // namespace

class TestFlashImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void refusals_data();
    void refusals();
    void imageMatchesIndependentBuilder();
    void oversizeImageRunsNoTool();
    void flashromWritesTheImage();

private:
    // A rig of count presets whose image tool is srec_cat over the test loaders.
    void flashImageRig(DesignerRig &rig, int count);
};

void TestFlashImage::initTestCase()
{
    Pxl::registerMetaTypes();
    // A failure in initTestCase keeps Qt Test from running the rest, so without both tools the two
    // tables do not run either.
    if (!QFileInfo(QStringLiteral("/usr/bin/srec_cat")).isExecutable()
        || !QFileInfo(QStringLiteral("/usr/sbin/flashrom")).isExecutable())
        QFAIL("srec_cat and flashrom are missing (scripts/deps.sh installs srecord and flashrom)");
}

void TestFlashImage::arguments_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<int>("mbit");
    QTest::addColumn<int>("presets");
    QTest::addColumn<QStringList>("expected");

    const QStringList tail16{"-o", "/out/x.flash", "-binary"};
    // The fill starts where the last slot ends, 0x20000 + 3 x 0x8000 = 0x38000, and stops at the
    // flash's size, 16 x 0x20000 = 0x200000 bytes.
    QTest::newRow("type 65, three presets, 16 MBit")
        << 65 << 0 << 16 << 3
        << (QStringList{"norb_v2.0.ldr", "-intel"} + flashImagePresetArgs(3, 131072, 32768)
            + QStringList{"-fill", "0xff", "0x38000", "0x200000"} + tail16);
    QTest::newRow("type 65 ignores the hardware version")
        << 65 << 1 << 16 << 1
        << (QStringList{"norb_v2.0.ldr", "-intel"} + flashImagePresetArgs(1, 0x20000, 0x8000)
            + QStringList{"-fill", "0xff", "0x28000", "0x200000"} + tail16);
    QTest::newRow("no presets") << 141 << 0 << 16 << 0
                                << (QStringList{"zor_v1.0.ldr", "-intel", "-fill", "0xff", "0x10000", "0x200000"}
                                    + tail16);
    // The 16 MBit passed in give way to a fixed 2 MBit, 0x40000 bytes. Slots are half as large as
    // for type 65: 0x10000 + 2 x 0x4000 = 0x18000.
    QTest::newRow("type 64 is 2 MBit") << 64 << 1 << 16 << 2
                                       << (QStringList{"norb_v1.0.ldr", "-intel"}
                                           + flashImagePresetArgs(2, 0x10000, 0x4000)
                                           + QStringList{"-fill", "0xff", "0x18000", "0x40000"} + tail16);
    QTest::newRow("hardware 1") << 141 << 1 << 8 << 2
                                << (QStringList{"zor_v4.0.ldr", "-intel"} + flashImagePresetArgs(2, 0x20000, 0x8000)
                                    + QStringList{"-fill", "0xff", "0x30000", "0x100000"} + tail16);
    QTest::newRow("1024 MBit in 64 bits") << 141 << 0 << 1024 << 0
                                          << (QStringList{"zor_v1.0.ldr", "-intel", "-fill", "0xff", "0x10000",
                                                          "0x8000000"}
                                              + tail16);
    // Slots may end exactly at the flash's end. The first slot would start at 0x20000, which is
    // also the size of 1 MBit, so -fill gets two equal bounds and the plan still has no error.
    QTest::newRow("slots end at the flash's end") << 141 << 1 << 1 << 0
                                                  << (QStringList{"zor_v4.0.ldr", "-intel", "-fill", "0xff",
                                                                  "0x20000", "0x20000"}
                                                      + tail16);
}

void TestFlashImage::arguments()
{
    QFETCH(int, type);
    QFETCH(int, hardware);
    QFETCH(int, mbit);
    QFETCH(int, presets);
    const Pxl::FlashImagePlan plan =
        Pxl::planFlashImage(type, hardware, mbit, flashImagePresets(presets), QStringLiteral("/out/x.flash"));
    QCOMPARE(plan.error, QString());
    QTEST(plan.arguments, "expected");
}

void TestFlashImage::refusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hardware");
    QTest::addColumn<int>("mbit");
    QTest::addColumn<int>("presets");
    QTest::addColumn<qint64>("presetSize");
    QTest::addColumn<QString>("error");

    // 0 and 1025 lie just outside the limits; arguments_data() holds 1 and 1024 as sizes that are
    // still accepted.
    QTest::newRow("0 MBit") << 141 << 0 << 0 << 1 << qint64(10)
                            << "The flash size of 0 MBit is outside 1 to 1024 MBit.";
    QTest::newRow("negative MBit") << 141 << 0 << -16 << 1 << qint64(10)
                                   << "The flash size of -16 MBit is outside 1 to 1024 MBit.";
    QTest::newRow("1025 MBit") << 141 << 0 << 1025 << 1 << qint64(10)
                               << "The flash size of 1025 MBit is outside 1 to 1024 MBit.";
    // 2147483647 x 0x20000 bytes does not fit 32 bits, so the range has to be checked before a
    // wrapped product could pass for a small flash.
    QTest::newRow("huge MBit") << 141 << 0 << 0x7fffffff << 1 << qint64(10)
                               << "The flash size of 2147483647 MBit is outside 1 to 1024 MBit.";
    QTest::newRow("preset larger than its slot")
        << 141 << 0 << 16 << 2 << qint64(0x4001) << "Preset 1 needs 16385 bytes, more than its slot of 16384 bytes.";
    // Whole slots count, not the bytes in them: a preset of 10 bytes still ends its slot at
    // 0x20000 + 0x8000 = 0x28000.
    QTest::newRow("slots beyond the flash")
        << 141 << 1 << 1 << 1 << qint64(10) << "The presets end at 0x28000, beyond the flash's 0x20000 bytes (1 MBit).";
    QTest::newRow("type 64 slots beyond 2 MBit")
        << 64 << 0 << 512 << 13 << qint64(10) << "The presets end at 0x44000, beyond the flash's 0x40000 bytes (2 MBit).";
    QTest::newRow("no loader for hardware 2") << 141 << 2 << 16 << 1 << qint64(10)
                                              << "There is no boot loader for hardware version 2.";
}

void TestFlashImage::refusals()
{
    QFETCH(int, type);
    QFETCH(int, hardware);
    QFETCH(int, mbit);
    QFETCH(int, presets);
    QFETCH(qint64, presetSize);
    const Pxl::FlashImagePlan plan = Pxl::planFlashImage(type, hardware, mbit, flashImagePresets(presets, presetSize),
                                                         QStringLiteral("/out/x.flash"));
    QTEST(plan.error, "error");
    QVERIFY(plan.arguments.isEmpty());
}

void TestFlashImage::flashImageRig(DesignerRig &rig, int count)
{
    Pxl::PresetListSqlModel *list = rig.database->presetModel();
    // A new rig already holds one preset, so the loop adds count - 1 rows. appendEmptyRow() and
    // addPreset() together make one row, and setting the name beforehand gives the added presets
    // different content.
    for (int i = 1; i < count; ++i) {
        rig.manager->workingPreset()->setValue(Pxa::TIAddr{"device", "name"}, QStringLiteral("P%1").arg(i));
        list->appendEmptyRow();
        QVERIFY(list->addPreset(QStringLiteral("P%1").arg(i), *rig.manager->workingPreset()));
    }
    QCOMPARE(rig.manager->presetCount(), count);
    Pxl::FlashTools tools;
    tools.imageTool = QStringLiteral("/usr/bin/srec_cat");
    tools.flashTool = QStringLiteral("/usr/sbin/flashrom");
    tools.loaderFolder = flashImageSourceDir() + QStringLiteral("/loaders");
    rig.manager->setFlashTools(tools);
    // Filling a 16 MiB image took srec_cat over the program's 30 s on two
    // busy cores.
    rig.manager->setImageToolTimeoutMs(300000);
}

void TestFlashImage::imageMatchesIndependentBuilder()
{
    DesignerRig rig(4);
    flashImageRig(rig, 3);
    const QString image = rig.folder.filePath(QStringLiteral("project.flash"));
    int done = 0;
    QString failure;
    rig.manager->exportProjectToBinary(image, 1, [&] { ++done; }, [&](const QString &why) { failure = why; });
    QCOMPARE(failure, QString());
    QCOMPARE(done, 1);
    QCOMPARE(QFileInfo(image).size(), qint64(4) << 17);

    // The same preset images, placed by the independent builder.
    Pxa::PresetImageExporter exporter(rig.registry.get());
    Pxl::FlashLayout layout;
    // The oracle takes its offsets from the program's own layout, for the same hardware version 1
    // as the export. The comparison therefore tests the built bytes, while arguments_data() pins
    // the offsets as fixed numbers.
    QVERIFY(Pxl::flashLayoutFor(rig.manager->deviceTypeId(), 1, &layout));
    QJsonArray presets;
    for (int row = 0; row < 3; ++row) {
        const QString path = rig.folder.filePath(QStringLiteral("oracle%1.preset").arg(row));
        QVERIFY(exporter.writeImageFile(*rig.database->presetModel()->presetAt(row), path));
        presets.append(QJsonObject{{"path", path}, {"offset", double(layout.firstOffset + row * layout.stride)}});
    }
    const QString expected = rig.folder.filePath(QStringLiteral("expected.flash"));
    QJsonDocument output;
    QString error;
    QVERIFY2(HalcyraTest::runPythonOracle(
                 flashImageSourceDir() + QStringLiteral("/flash_image.py"),
                 QJsonDocument(QJsonObject{{"loader", flashImageSourceDir() + "/loaders/" + layout.loaderFile},
                                           {"presets", presets},
                                           {"slots_end", double(layout.firstOffset + 3 * layout.stride)},
                                           {"flash_bytes", double(qint64(4) << 17)},
                                           {"out", expected}}),
                 &output, &error),
             qPrintable(error));
    QFile a(image), b(expected);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray built = a.readAll(), oracle = b.readAll();
    QCOMPARE(built.size(), oracle.size());
    // The sizes are equal here, so i is valid in both arrays. The address of the first difference
    // tells whether loader, slot or fill is wrong.
    for (int i = 0; i < built.size(); ++i)
        if (built.at(i) != oracle.at(i))
            QFAIL(qPrintable(QStringLiteral("first difference at 0x%1").arg(i, 0, 16)));
}

// The refusal reaches the caller word for word as in refusals_data(): one slot ends at 0x20000 +
// 0x8000 = 0x28000, past the 0x20000 bytes of 1 MBit. The success callback must not run.
void TestFlashImage::oversizeImageRunsNoTool()
{
    // 1 MBit cannot take a second 32 KiB slot after the loader's 128 KiB.
    DesignerRig rig(1);
    flashImageRig(rig, 1);
    Pxl::FlashTools tools = rig.manager->flashTools();
    // A tool that would leave a mark if it ran.
    const QString mark = rig.folder.filePath(QStringLiteral("ran"));
    tools.imageTool = QStringLiteral("/usr/bin/touch");
    rig.manager->setFlashTools(tools);
    QString failure;
    int done = 0;
    rig.manager->exportProjectToBinary(mark, 1, [&] { ++done; }, [&](const QString &why) { failure = why; });
    QCOMPARE(done, 0);
    QCOMPARE(failure, QStringLiteral("The presets end at 0x28000, beyond the flash's 0x20000 bytes (1 MBit)."));
    QVERIFY(!QFile::exists(mark));
}

void TestFlashImage::flashromWritesTheImage()
{
    // 128 MBit are 16 MiB, the size of the W25Q128FV emulated below. flashrom takes an image only
    // if its size equals the chip's.
    DesignerRig rig(128);
    flashImageRig(rig, 2);
    const QString chip = rig.folder.filePath(QStringLiteral("chip.bin"));
    Pxl::FlashTools tools = rig.manager->flashTools();
    tools.programmer = QStringLiteral("dummy:emulate=W25Q128FV,image=") + chip;
    rig.manager->setFlashTools(tools);

    QSignalSpy finished(rig.manager.get(), &PresetManager::flashProjectFinished);
    QStringList log;
    connect(rig.manager.get(), &PresetManager::logOutputAvailable, this, [&log](const QString &t) { log << t; });
    rig.manager->flashProject(0);
    // wait() returns false if the signal came before it started, for example straight out of
    // flashProject(), so the count is asked as well.
    QVERIFY(finished.wait(300000) || finished.count() == 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(log.value(0), QStringLiteral("Starting to flash device..."));
    QVERIFY2(log.join(QString()).contains(QStringLiteral("VERIFIED")), qPrintable(log.join(QString())));

    // The chip holds exactly the image that the same project builds.
    const QString image = rig.folder.filePath(QStringLiteral("again.flash"));
    int done = 0;
    // The 0 has to be the one given to flashProject(), since another hardware version can mean
    // another loader and other offsets.
    rig.manager->exportProjectToBinary(image, 0, [&] { ++done; }, [](const QString &) {});
    QCOMPARE(done, 1);
    QFile a(image), b(chip);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.size(), qint64(16) << 20);
    QVERIFY(a.readAll() == b.readAll());
}

HALCYRA_TEST_MAIN(TestFlashImage)
#include "tst_flashimage.moc"
