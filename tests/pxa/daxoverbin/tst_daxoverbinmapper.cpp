#include <QtTest>

#include <cstring>
#include <memory>

#include "pxa/core/crc16.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "support/mappertree.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "support/faxdescription.h"
#include "support/recordedimage.h"
#include "support/testmain.h"
#include "support/testsettings.h"

using Pxa::TreeItem;

namespace {

const Pxa::TIAddr root{QStringLiteral("device")};

// Items the crossover image has no field for.
const QSet<QString> notStored{"input",         "measurement-mic-distance", "spl-locked",     "delay-locked",
                              "xover-lock",    "pre-fir-delay",            "post-fir-delay", "measurement-id",
                              "extgain",       "limiter-type",             "crossover-fir",  "is-eq-pre-fir"};

} // namespace

using MapperTree::failureOf;

class TestDAXoverBinMapper : public QObject
{
    Q_OBJECT

    Pxa::PresetDescription desc;

    // Every stored value off its default; per output two EQs, the three
    // filters (an active 4th-order, an inactive and an active 3rd-order one)
    // and band limiters with one to four EQs.
    Pxa::DPreset *makePreset(DAXoverBin::PresetBinaryFileMapper &mapper, const QVector<int> &taps)
    {
        Pxa::DPreset *preset = mapper.newPreset();
        preset->setPresetTypeId(4000);
        TreeItem *device = preset->item(root);
        preset->setChildCount(root, "output", taps.size());
        for (TreeItem *output : device->children("output")) {
            output->setChildCount("eq", 2);
            output->setChildCount("filter", 3);
            int n = 0;
            for (const char *kind : {"band-peaklimiter", "band-rmslimiter"}) {
                for (TreeItem *limiter : output->children(kind))
                    limiter->setChildCount("eq", ++n);
            }
        }
        MapperTree::perturb(device, 1);
        for (int i = 0; i < taps.size(); ++i) {
            TreeItem *output = device->child("output", i);
            output->setChildValue("fir", QVariant::fromValue(MapperTree::taps(taps[i], i + 1)));
            MapperTree::setFilter(output->child("filter", 0), 4, true, 3, 1);
            MapperTree::setFilter(output->child("filter", 1), 2, false, 1, 0);
            MapperTree::setFilter(output->child("filter", 2), 3, true, 2, 0);
        }
        return preset;
    }

private slots:
    void initTestCase()
    {
        useEmptyTestSettings(QStringLiteral("HalcyraXoverTest"));
        readFaxDescription(QStringLiteral(":/fax/dsp_amp_xover.fax"), &desc);
    }

    // Both directions scramble with the seed of the settings at the time of
    // the conversion, the program's own value when there is none; every
    // output's taps start the generator anew.
    void tapsUseTheSeedSetting_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("default") << false << quint32(Pxa::BinaryMapperBase::DefaultScramblerSeed);
        QTest::newRow("setting") << true << 0x2468ACE1u;
    }
    void tapsUseTheSeedSetting()
    {
        QFETCH(bool, set);
        QFETCH(quint32, seed);
        const QString key = QStringLiteral("crypto/firScramblerSeed");
        if (set)
            QSettings().setValue(key, seed);
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {512, 256}));
        const QByteArray image = mapper.writeImage(*preset);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        const QList<TreeItem *> written = preset->item(root)->children("output");
        const QList<TreeItem *> read = back->item(root)->children("output");
        for (int i = 0; i < 2; ++i) {
            const FloatVector taps = written.at(i)->childValue("fir").value<FloatVector>();
            const int at = int(u32At(image, 100 + 52 * i));
            quint32 bits[2];
            std::memcpy(bits, taps.constData(), 8);
            QCOMPARE(u32At(image, at), bits[0] ^ seed);
            QCOMPARE(u32At(image, at + 4), bits[1] ^ (seed * 1664525u + 1013904223u));
            QCOMPARE(read.at(i)->childValue("fir").value<FloatVector>(), taps);
        }
        QSettings().remove(key);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QVector<int>>("taps");
        QTest::addColumn<int>("fir");
        QTest::addColumn<int>("size");
        QTest::newRow("one output") << QVector<int>{512} << 1236 << 1236 + 2048;
        QTest::newRow("512 and 256 taps") << QVector<int>{512, 256} << 1940 << 1940 + 3072;
        QTest::newRow("no taps and 256") << QVector<int>{0, 256} << 1940 << 1940 + 1024;
    }
    void roundTrip()
    {
        QFETCH(QVector<int>, taps);
        QFETCH(int, fir);
        QFETCH(int, size);
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, taps));
        const QByteArray image = mapper.writeImage(*preset);

        QCOMPARE(image.size(), size);
        QCOMPARE(u32At(image, 8), quint32(0));
        QCOMPARE(u32At(image, 28), quint32(4000));
        QCOMPARE(u16At(image, 50) & 0x8000, 0x8000);
        QCOMPARE(u32At(image, 60 + 12), quint32(fir));
        QByteArray covered = image.left(fir);
        covered[44] = covered[45] = 0;
        QCOMPARE(u16At(image, 44), Pxa::Crc16CcittFalse::compute(covered));

        // Each output's taps follow the previous output's; the check value is
        // the CRC of the stored bytes, 0 without taps.
        int at = fir;
        for (int i = 0; i < taps.size(); ++i) {
            const int record = 100 + 52 * i;
            QCOMPARE(u32At(image, record), quint32(at));
            QCOMPARE(int(u16At(image, record + 46)), taps[i]);
            QCOMPARE(u16At(image, record + 40),
                     taps[i] ? Pxa::Crc16CcittFalse::compute(image.mid(at, 4 * taps[i])) : quint16(0));
            at += 4 * taps[i];
        }

        // EQ slots of output 0: the two EQs, then the sections of the
        // 4th-order (high-pass 12) and of the 3rd-order filter (low-pass 6,
        // then 12); the inactive filter takes none.
        const int eqSlots = int(u32At(image, 100 + 8));
        QVector<quint16> flags;
        for (int k = 0; k < 7; ++k)
            flags << u16At(image, eqSlots + 12 * k + 4);
        QCOMPARE(flags[0] & 0xC000, 0xC000);
        QCOMPARE(flags[1] & 0xC000, 0xC000);
        QCOMPARE(flags.mid(2), (QVector<quint16>{0x9300, 0x9300, 0x9000, 0x9100, 0x0000}));

        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->presetTypeId(), 4000);
        QCOMPARE(MapperTree::dumpOf(*back, notStored), MapperTree::dumpOf(*preset, notStored));
        QCOMPARE(mapper.writeImage(*back), image);
    }

    // The images of fixed presets hold the bytes recorded for them, and the
    // recorded bytes read and written again stay the same.
    void writesTheRecordedImages_data()
    {
        QTest::addColumn<QVector<int>>("taps");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("512 and 256 taps") << QVector<int>{512, 256} << "pxa/daxoverbin/images/taps512and256.bin";
        QTest::newRow("no taps and 256") << QVector<int>{0, 256} << "pxa/daxoverbin/images/taps0and256.bin";
    }
    void writesTheRecordedImages()
    {
        QFETCH(QVector<int>, taps);
        QFETCH(QString, recorded);
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, taps));
        const QString difference = HalcyraTest::differenceFromRecordedImage(mapper, *preset, recorded, true);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void statusBits_data()
    {
        QTest::addColumn<int>("xoverType");
        QTest::addColumn<bool>("autoPreDelay");
        QTest::addColumn<int>("status");
        QTest::newRow("IIR") << 3 << false << 6;
        QTest::newRow("IIR, auto pre-delay") << 3 << true << 7;
        QTest::newRow("Custom") << 4 << false << 8;
    }
    void statusBits()
    {
        QFETCH(int, xoverType);
        QFETCH(bool, autoPreDelay);
        QFETCH(int, status);
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {16}));
        preset->item(root)->child("xover-type")->setBinaryValue(xoverType);
        preset->item(root)->setChildValue("auto-pre-delay", autoPreDelay);
        const QByteArray image = mapper.writeImage(*preset);
        QCOMPARE(int(u16At(image, 60 + 34)), status);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->item(root)->child("xover-type")->value().toInt(), xoverType);
    }

    void slotsPerOutput_data()
    {
        QTest::addColumn<QVector<int>>("orders");
        QTest::addColumn<bool>("fits");
        QTest::newRow("20 + 4 + 4 + 4") << QVector<int>{8, 8, 8} << true;
        QTest::newRow("20 + 4 + 4 + 5") << QVector<int>{8, 8, 10} << false;
    }
    void slotsPerOutput()
    {
        QFETCH(QVector<int>, orders);
        QFETCH(bool, fits);
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {16, 16}));
        TreeItem *output = preset->item(root)->child("output", 0);
        output->setChildCount("eq", 20);
        for (int f = 0; f < 3; ++f)
            MapperTree::setFilter(output->child("filter", f), orders[f], true);
        if (fits) {
            const QByteArray image = mapper.writeImage(*preset);
            // Slot 31 is the last of output 0; output 1's slots are its own.
            const int eqSlots = int(u32At(image, 100 + 8));
            QCOMPARE(u16At(image, eqSlots + 12 * 31 + 4) & 0xD000, 0x9000);
            QCOMPARE(int(u32At(image, 152 + 8)), eqSlots + 384);
            std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
            QCOMPARE(back->item(root)->child("output")->childCount("eq"), 20);
        } else {
            QCOMPARE(failureOf<Pxa::TreeExportFailure>([&] { mapper.writeImage(*preset); }),
                     QStringLiteral("Preset does not fit the image: EQ and crossover biquad count of an output is "
                                    "33, at most 32 possible"));
        }
    }

    // A value is written as it is or refused with the value named: never cut
    // to its field (1e9 in a 16-bit field would arrive as 51712).
    void valuesBeyondTheirFieldAreRefused_data()
    {
        QTest::addColumn<QString>("limiter");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("refusal"); // empty: written and read back
        const QString peak = QStringLiteral("band-peaklimiter");
        const QString rms = QStringLiteral("band-rmslimiter");
        QTest::newRow("peak threshold at its maximum") << peak << "powerthreshold" << 65000.0 << QString();
        QTest::newRow("peak threshold 1e9")
            << peak << "powerthreshold" << 1e9
            << "Preset does not fit the image: 1000000000 does not fit the 16-bit field at byte 8 of "
               "DAXoverBin::tBandPeaklimiter";
        QTest::newRow("rms threshold one past 16 bits")
            << rms << "powerthreshold" << 65536.0
            << "Preset does not fit the image: 65536 does not fit the 16-bit field at byte 8 of "
               "DAXoverBin::tBandRmslimiter";
        // The tree holds a number beyond 32 bits at the nearest end.
        QTest::newRow("peak threshold beyond 32 bits")
            << peak << "powerthreshold" << 1e12
            << "Preset does not fit the image: 2147483647 does not fit the 16-bit field at byte 8 of "
               "DAXoverBin::tBandPeaklimiter";
        QTest::newRow("rms threshold negative")
            << rms << "powerthreshold" << -70000.0
            << "Preset does not fit the image: -70000 does not fit the 16-bit field at byte 8 of "
               "DAXoverBin::tBandRmslimiter";
    }
    void valuesBeyondTheirFieldAreRefused()
    {
        QFETCH(QString, limiter);
        QFETCH(QString, tag);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {16}));
        TreeItem *item = preset->item(root)->child("output")->child(limiter)->child(tag);
        item->setValue(value);
        if (refusal.isEmpty()) {
            std::unique_ptr<Pxa::DPreset> back(mapper.readImage(mapper.writeImage(*preset)));
            QCOMPARE(back->item(root)->child("output")->child(limiter)->childValue(tag).toDouble(), value);
        } else {
            QCOMPARE(failureOf<Pxa::TreeExportFailure>([&] { mapper.writeImage(*preset); }), refusal);
        }
    }

    void malformedImages()
    {
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {64}));
        const QByteArray image = mapper.writeImage(*preset);

        // A limiter biquad that is valid but not an EQ fails; in the output's
        // EQ slots the same pattern is a crossover section and is skipped.
        QByteArray limiter = image;
        const int biquad = int(u32At(image, int(u32At(image, 100 + 16))));
        limiter[biquad + 5] = char(0x80);
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(limiter)); }),
                 QStringLiteral("EQ is not marked as an EQ"));

        // Speaker metadata text without terminator.
        QByteArray meta = image;
        const int productLineId = int(u32At(image, 60 + 4)) + 4;
        for (int i = 0; i < 16; ++i)
            meta[productLineId + i] = 'x';
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(meta)); }),
                 QStringLiteral("Name misses 0 termination"));

        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(image.left(1300))); }),
                 QStringLiteral("arrayPointer<float> out of bounds"));

        // An output count that the description refuses.
        QByteArray outputs = image;
        outputs[57] = char(7);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to read binary: "));
        QCOMPARE(failureOf<Pxa::TreeImportFailure>([&] { std::unique_ptr<Pxa::DPreset>(mapper.readImage(outputs)); }),
                 QStringLiteral("Failed to build tree."));
    }

    void longTextsKeepTheirTerminator()
    {
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {16}));
        const QString name(40, QLatin1Char('n'));
        preset->item(root)->setChildValue("name", name);
        const QByteArray image = mapper.writeImage(*preset);
        std::unique_ptr<Pxa::DPreset> back(mapper.readImage(image));
        QCOMPARE(back->item(root)->childValue("name").toString(), name.left(23));
        const QByteArray patched = mapper.patchPresetName(image, name);
        std::unique_ptr<Pxa::DPreset> renamed(mapper.readImage(patched));
        QCOMPARE(renamed->item(root)->childValue("name").toString(), name.left(23));
    }

    void throughTheConverter()
    {
        DAXoverBin::PresetBinaryFileMapper mapper(&desc);
        std::unique_ptr<Pxa::DPreset> preset(makePreset(mapper, {512, 256}));
        const MapperTree::OneTypeRepo repo(4000, &desc);
        const Pxa::BinaryConverter converter(&repo);
        const QByteArray image = converter.binaryFromPreset(*preset);
        QCOMPARE(image, mapper.writeImage(*preset));
        std::unique_ptr<Pxa::DPreset> back(converter.presetFromBinary(image));
        QCOMPARE(back->presetTypeId(), 4000);
        QCOMPARE(MapperTree::dumpOf(*back, notStored), MapperTree::dumpOf(*preset, notStored));
        const QByteArray renamed = converter.patchPresetName(image, QStringLiteral("Other"));
        std::unique_ptr<Pxa::DPreset> other(converter.presetFromBinary(renamed));
        QCOMPARE(other->item(root)->childValue("name").toString(), QStringLiteral("Other"));
    }
};

HALCYRA_TEST_MAIN(TestDAXoverBinMapper)
#include "tst_daxoverbinmapper.moc"
