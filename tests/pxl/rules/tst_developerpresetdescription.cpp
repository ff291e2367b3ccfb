#include <QtTest>

#include <functional>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxl/rules/developerpresetdescription.h"
#include "pxl/rules/systemids.h"
#include "support/developerpresets.h"
#include "support/presetinspection.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

using Setup = std::function<void(Pxa::DPreset &)>;

TIAddr out(int i)
{
    return TIAddr{"device", "output", i};
}

TIAddr lockMap(int lock, int k)
{
    return TIAddr{"device", "xover-lock", lock, "output-map", k};
}

QString text(const TIAddr &address)
{
    return address.toString();
}

// The records of the checks this description makes itself; the records of
// the limiter, input-type, lock, amplifier and recommended-range checks are
// left out.
QStringList ownErrors(const QList<Pxa::PresetError> &errors)
{
    static const QStringList tags{"xover-type", "product-line-id", "speaker-component-id", "preset-id",
                                  "measurement-id", "delay", "is-special", "iirs-configurable",
                                  "fir-latency", "max-order", "output-map", "xover-lock"};
    QList<Pxa::PresetError> own;
    for (const Pxa::PresetError &error : errors) {
        if (error.code == Pxa::PresetError::RefusedValue
            || (error.code != Pxa::PresetError::OutsideRecommended && !error.addresses.isEmpty()
                && tags.contains(error.addresses.first().lastTag())))
            own.append(error);
    }
    return errorTexts(own);
}

} // namespace

Q_DECLARE_METATYPE(Setup)

// The order in which developer presets run their rules, the value rules of
// the description itself, and the error list.
class TestDeveloperPresetDescription : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void oddTapsAndDelaysBecomeEven_data();
    void oddTapsAndDelaysBecomeEven();
    void refusedWriteLeavesPresetUnchanged_data();
    void refusedWriteLeavesPresetUnchanged();
    void firLatencyFollowsOnEveryOutput();
    void refusedOutputCountLeavesPresetUnchanged();

    void presetErrors_data();
    void presetErrors();
    void presetErrorsInOrder();
    void refusedValuesOfThePlainDescription();
    void speakerMetaIds_data();
    void speakerMetaIds();

    void partialDelayRanges_data();
    void partialDelayRanges();
    void rangeDependents_data();
    void rangeDependents();
    void rangeChangesAreSignalled();

    void validateSystemId_data();
    void validateSystemId();

private:
    // A default preset with n outputs (6401 keeps its six) whose outputs all
    // name measurement 0, automatic pre-delay off, and, where the schema has
    // them, outputs without configurable IIRs and valid speaker ids: a preset
    // without errors of its own.
    std::unique_ptr<Pxa::DPreset> makePreset(int presetTypeId, int outputs = 3);

    std::unique_ptr<DeveloperPresets> m_presets;
    QSharedPointer<TestPresetContext> m_context;
};

void TestDeveloperPresetDescription::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
    m_context = QSharedPointer<TestPresetContext>::create();
    m_context->setMeasurementDelay(0, 1.0);
    m_context->setMeasurementDelay(1, 2.0);
}

std::unique_ptr<Pxa::DPreset> TestDeveloperPresetDescription::makePreset(int presetTypeId, int outputs)
{
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(presetTypeId, m_context);
    preset->setValue(TIAddr{"device", "auto-pre-delay"}, false);
    const int maxOutputs = preset->description()->maxChildCount("device", "output");
    if (preset->childCount(TIAddr{"device"}, "output") < outputs)
        preset->setChildCount(TIAddr{"device"}, "output", qMin(outputs, maxOutputs));
    // No configurable IIRs, as the crossover type "Off" wants.
    for (int i = 0; i < preset->childCount(TIAddr{"device"}, "output"); ++i) {
        const TIAddr iirs{out(i), "iirs-configurable"};
        if (preset->exists(iirs))
            preset->setValue(iirs, false);
    }
    const TIAddr meta{"device", "speaker-meta"};
    if (preset->exists(meta)) {
        preset->setValue(TIAddr{meta, "product-line-id"}, "line.name");
        preset->setValue(TIAddr{meta, "speaker-component-id"}, "woofer");
        preset->setValue(TIAddr{meta, "preset-id"}, "main.v1");
    }
    return preset;
}

void TestDeveloperPresetDescription::oddTapsAndDelaysBecomeEven_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<int>("stored");

    for (int pti : {6500, 6401, 4000}) {
        const QByteArray p = QByteArray::number(pti) + ": ";
        QTest::newRow(p + "taps 7") << pti << "/device/output[0]/crossover-fir/taps" << QVariant(7) << 8;
        QTest::newRow(p + "taps 8") << pti << "/device/output[0]/crossover-fir/taps" << QVariant(8) << 8;
        QTest::newRow(p + "taps 1023 as text") << pti << "/device/output[0]/crossover-fir/taps"
                                              << QVariant("1023") << 1024;
        QTest::newRow(p + "delay 7") << pti << "/device/output[1]/delay" << QVariant(7) << 8;
        QTest::newRow(p + "delay 8") << pti << "/device/output[1]/delay" << QVariant(8) << 8;
        QTest::newRow(p + "delay 65533") << pti << "/device/output[1]/delay" << QVariant(65533) << 65534;
        QTest::newRow(p + "pre-fir-delay 7 stays odd") << pti << "/device/output[1]/pre-fir-delay" << QVariant(7) << 7;
    }
    QTest::newRow("6500: input delay 7") << 6500 << "/device/input[0]/delay" << QVariant(7) << 8;
}

void TestDeveloperPresetDescription::oddTapsAndDelaysBecomeEven()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, address);
    QFETCH(QVariant, written);
    QFETCH(int, stored);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    const TIAddr a = TIAddr::fromString(address);
    QVERIFY(preset->setValue(a, written));
    QCOMPARE(preset->value(a).toInt(), stored);
    QVERIFY(!preset->setValue(a, stored));
}

void TestDeveloperPresetDescription::refusedWriteLeavesPresetUnchanged_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("missing");

    for (int pti : {6500, 6401, 4000}) {
        const QByteArray p = QByteArray::number(pti) + ": ";
        QTest::newRow(p + "crossover type 7") << pti << "/device/xover-type" << QVariant(7) << false;
        QTest::newRow(p + "crossover type as text") << pti << "/device/xover-type" << QVariant("FIR") << false;
        QTest::newRow(p + "limiter type 4") << pti << "/device/output[0]/limiter-type" << QVariant(4) << false;
        QTest::newRow(p + "characteristic 9")
            << pti << "/device/output[0]/crossover-fir/characteristic[1]" << QVariant(9) << false;
        QTest::newRow(p + "delay 65535") << pti << "/device/output[0]/delay" << QVariant(65535) << false;
        QTest::newRow(p + "sample rate 12345") << pti << "/device/samplerate" << QVariant(12345) << false;
        QTest::newRow(p + "crossover-fir order 17")
            << pti << "/device/output[1]/crossover-fir/order[0]" << QVariant(17) << false;
        QTest::newRow(p + "missing output") << pti << "/device/output[9]/delay" << QVariant(2) << true;
    }
    QTest::newRow("4000: fir-latency 70000") << 4000 << "/device/output[1]/fir-latency" << QVariant(70000) << false;
    QTest::newRow("6500: inputtype 30") << 6500 << "/device/input[0]/inputtype" << QVariant(30) << false;
    QTest::newRow("6500: max-order 5") << 6500 << "/device/output[0]/filter[0]/max-order" << QVariant(5) << false;
}

void TestDeveloperPresetDescription::refusedWriteLeavesPresetUnchanged()
{
    QFETCH(int, presetTypeId);
    QFETCH(QString, address);
    QFETCH(QVariant, value);
    QFETCH(bool, missing);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId);
    if (preset->description()->maxChildCount("output", "filter") > 0) {
        preset->setChildCount(out(0), "filter", 1);
        const TIAddr special{out(0), "filter", 0, "is-special"};
        if (preset->exists(special))
            preset->setValue(special, true);
    }
    preset->setValue(TIAddr{out(1), "crossover-fir", "order", 1}, 12);
    // A state that the crossover types 0 to 3 would change.
    preset->item(TIAddr{out(0), "crossover-fir", "active"})->setValue(true);
    preset->item(TIAddr{out(1), "crossover-fir", "algorithm-id"})->setValue(3);
    const auto before = presetSnapshot(*preset);

    const TIAddr a = TIAddr::fromString(address);
    if (missing)
        QVERIFY_EXCEPTION_THROWN(preset->setValue(a, value), Pxa::ChildNotFoundError);
    else
        QVERIFY_EXCEPTION_THROWN(preset->setValue(a, value), Pxa::IllegalItemData);

    COMPARE_TEXTS(snapshotDifferences(before, presetSnapshot(*preset)), QStringList());
}

void TestDeveloperPresetDescription::firLatencyFollowsOnEveryOutput()
{
    std::unique_ptr<Pxa::DPreset> preset = makePreset(4000, 3);
    preset->item(TIAddr{out(2), "fir-latency"})->setValue(100);
    COMPARE_TEXTS(ownErrors(preset->presetErrors()), QStringList{"1 " + text(TIAddr{out(2), "fir-latency"})});

    // Output 2 holds the value already; the others change, and the call says so.
    QVERIFY(preset->setValue(TIAddr{out(2), "fir-latency"}, 100));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(preset->value(TIAddr{out(i), "fir-latency"}).toInt(), 100);
    COMPARE_TEXTS(ownErrors(preset->presetErrors()), QStringList());

    QVERIFY(!preset->setValue(TIAddr{out(0), "fir-latency"}, 100));
}

void TestDeveloperPresetDescription::refusedOutputCountLeavesPresetUnchanged()
{
    for (int pti : {6500, 4000}) {
        std::unique_ptr<Pxa::DPreset> preset = makePreset(pti, 2);
        const auto before = presetSnapshot(*preset);
        QVERIFY_EXCEPTION_THROWN(preset->setChildCount(TIAddr{"device"}, "output", 7),
                                 Pxa::IllegalChildArraySizeError);
        QVERIFY_EXCEPTION_THROWN(preset->setChildCount(TIAddr{"device"}, "output", 0),
                                 Pxa::IllegalChildArraySizeError);
        COMPARE_TEXTS(snapshotDifferences(before, presetSnapshot(*preset)), QStringList());
    }
}

void TestDeveloperPresetDescription::presetErrors_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("expected");

    const auto direct = [](const TIAddr &address, const QVariant &value) {
        return Setup([address, value](Pxa::DPreset &preset) { preset.item(address)->setValue(value); });
    };
    const auto locked = [](int a, int b) {
        return Setup([a, b](Pxa::DPreset &preset) {
            preset.setChildCount(TIAddr{"device"}, "xover-lock", 1);
            preset.item(lockMap(0, 0))->setValue(a);
            preset.item(lockMap(0, 1))->setValue(b);
        });
    };

    for (int pti : {6500, 6401, 4000}) {
        const QByteArray p = QByteArray::number(pti) + ": ";
        QTest::newRow(p + "consistent") << pti << Setup() << QStringList();
        QTest::newRow(p + "measurement-id naming no measurement")
            << pti << direct(TIAddr{out(1), "measurement-id"}, 5)
            << QStringList{"4 " + text(TIAddr{out(1), "measurement-id"})};
        QTest::newRow(p + "delays that do not add up") << pti << direct(TIAddr{out(2), "delay"}, 10)
                                                      << QStringList{"1 " + text(TIAddr{out(2), "delay"})};
        QTest::newRow(p + "lock of no outputs") << pti << locked(-1, -1) << QStringList();
        QTest::newRow(p + "lock of two outputs") << pti << locked(0, 1) << QStringList();
        QTest::newRow(p + "lock of one output twice")
            << pti << locked(2, 2) << QStringList{"1 " + text(TIAddr{"device", "xover-lock", 0})};
        QTest::newRow(p + "lock of one output and none") << pti << locked(0, -1) << QStringList();
    }
    // With three outputs, 3 names none; -2 is refused by the item as well.
    for (int pti : {6500, 4000}) {
        const QByteArray p = QByteArray::number(pti) + ": ";
        QTest::newRow(p + "lock of a missing output twice")
            << pti << locked(3, 3) << QStringList{"4 " + text(lockMap(0, 0)), "4 " + text(lockMap(0, 1))};
        QTest::newRow(p + "lock map below -1") << pti << locked(-2, 0)
                                              << QStringList{"0 " + text(lockMap(0, 0)), "4 " + text(lockMap(0, 0))};
    }
    QTest::newRow("6401: lock map of output 5 of 6") << 6401 << locked(5, 0) << QStringList();
    QTest::newRow("6401: lock of output 5 twice")
        << 6401 << locked(5, 5) << QStringList{"1 " + text(TIAddr{"device", "xover-lock", 0})};
    QTest::newRow("4000: fir-latency of another output")
        << 4000 << direct(TIAddr{out(1), "fir-latency"}, 8) << QStringList{"1 " + text(TIAddr{out(1), "fir-latency"})};
    QTest::newRow("4000: fir-latency of output 0") << 4000 << direct(TIAddr{out(0), "fir-latency"}, 8)
                                                  << QStringList{"1 " + text(TIAddr{out(1), "fir-latency"}),
                                                                 "1 " + text(TIAddr{out(2), "fir-latency"})};
    QTest::newRow("6500: value refused by its item")
        << 6500 << direct(TIAddr{out(0), "crossover-fir", "frequency", 1}, 1.0e6)
        << QStringList{"0 " + text(TIAddr{out(0), "crossover-fir", "frequency", 1})};
    QTest::newRow("6500: configurable IIRs of an output that is not special")
        << 6500 << direct(TIAddr{out(1), "iirs-configurable"}, true)
        << QStringList{"1 " + text(TIAddr{"device", "xover-type"}), "1 " + text(TIAddr{out(1), "is-special"})};
}

void TestDeveloperPresetDescription::presetErrors()
{
    QFETCH(int, presetTypeId);
    QFETCH(Setup, setup);
    QFETCH(QStringList, expected);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId, 3);
    if (setup)
        setup(*preset);
    COMPARE_TEXTS(ownErrors(preset->presetErrors()), expected);
}

void TestDeveloperPresetDescription::presetErrorsInOrder()
{
    std::unique_ptr<Pxa::DPreset> preset = makePreset(4000, 3);
    preset->setChildCount(TIAddr{"device"}, "xover-lock", 2);
    preset->item(lockMap(1, 0))->setValue(1);
    preset->item(lockMap(1, 1))->setValue(1);
    preset->item(lockMap(0, 0))->setValue(4);
    preset->item(TIAddr{out(2), "measurement-id"})->setValue(9);
    preset->item(TIAddr{out(1), "delay"})->setValue(2);
    preset->item(TIAddr{out(1), "fir-latency"})->setValue(2);
    preset->item(TIAddr{out(0), "measurement-id"})->setValue(7);
    preset->setValue(TIAddr{"device", "speaker-meta", "preset-id"}, "a.b.c");
    preset->setValue(TIAddr{"device", "speaker-meta", "product-line-id"}, "line");
    preset->item(TIAddr{out(0), "crossover-fir", "active"})->setValue(true);
    preset->item(TIAddr{"device", "xover-type"})->setValue(3);
    preset->item(TIAddr{"device", "name"})->setValue(QString(40, QLatin1Char('n')));

    const QStringList expected{
        "0 " + text(TIAddr{"device", "name"}),
        "1 " + text(TIAddr{"device", "xover-type"}),
        "1 " + text(TIAddr{"device", "speaker-meta", "product-line-id"}),
        "1 " + text(TIAddr{"device", "speaker-meta", "preset-id"}),
        "4 " + text(TIAddr{out(0), "measurement-id"}),
        "1 " + text(TIAddr{out(1), "delay"}),
        "1 " + text(TIAddr{out(1), "fir-latency"}),
        "4 " + text(TIAddr{out(2), "measurement-id"}),
        "4 " + text(lockMap(0, 0)),
        "1 " + text(TIAddr{"device", "xover-lock", 1}),
    };
    COMPARE_TEXTS(ownErrors(preset->presetErrors()), expected);
}

void TestDeveloperPresetDescription::refusedValuesOfThePlainDescription()
{
    // The global preset of the amplifier family has the plain description.
    std::unique_ptr<Pxa::DPreset> preset = m_presets->make(4001);
    QVERIFY(!dynamic_cast<Pxl::DeveloperPresetDescription *>(preset->description()));
    COMPARE_TEXTS(errorTexts(preset->presetErrors()), QStringList());

    const TIAddr name{"device", "name"};
    preset->item(name)->setValue(QString(40, QLatin1Char('n')));
    COMPARE_TEXTS(errorTexts(preset->presetErrors()), QStringList{"0 " + text(name)});
}

void TestDeveloperPresetDescription::speakerMetaIds_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("presetId");
    QTest::addColumn<QStringList>("expected");

    const QString line = "1 " + text(TIAddr{"device", "speaker-meta", "product-line-id"});
    const QString component = "1 " + text(TIAddr{"device", "speaker-meta", "speaker-component-id"});
    const QString presetId = "1 " + text(TIAddr{"device", "speaker-meta", "preset-id"});
    QTest::newRow("valid") << "abc.def" << "woofer" << "name.v12" << QStringList();
    QTest::newRow("all empty") << "" << "" << "" << QStringList{line, component, presetId};
    QTest::newRow("product line without its name") << "abcdef" << "woofer" << "name" << QStringList{line};
    QTest::newRow("component with a dot") << "a.b" << "a.b" << "name" << QStringList{component};
    QTest::newRow("preset version incomplete") << "a.b" << "c" << "name.v" << QStringList{presetId};
    QTest::newRow("preset version of three digits") << "a.b" << "c" << "name.v123" << QStringList{presetId};
}

void TestDeveloperPresetDescription::speakerMetaIds()
{
    QFETCH(QString, productLine);
    QFETCH(QString, component);
    QFETCH(QString, presetId);
    QFETCH(QStringList, expected);

    std::unique_ptr<Pxa::DPreset> preset = makePreset(4000, 1);
    preset->setValue(TIAddr{"device", "speaker-meta", "product-line-id"}, productLine);
    preset->setValue(TIAddr{"device", "speaker-meta", "speaker-component-id"}, component);
    preset->setValue(TIAddr{"device", "speaker-meta", "preset-id"}, presetId);
    COMPARE_TEXTS(ownErrors(preset->presetErrors()), expected);
}

void TestDeveloperPresetDescription::partialDelayRanges_data()
{
    QTest::addColumn<int>("presetTypeId");
    for (int pti : {6500, 6401, 4000})
        QTest::newRow(QByteArray::number(pti).constData()) << pti;
}

void TestDeveloperPresetDescription::partialDelayRanges()
{
    QFETCH(int, presetTypeId);
    std::unique_ptr<Pxa::DPreset> preset = makePreset(presetTypeId, 2);
    preset->item(TIAddr{out(1), "pre-fir-delay"})->setValue(100);
    preset->item(TIAddr{out(1), "post-fir-delay"})->setValue(34);
    preset->item(TIAddr{out(0), "post-fir-delay"})->setValue(1000);

    const auto pre = preset->recommendedRange(TIAddr{out(1), "pre-fir-delay"});
    const auto post = preset->recommendedRange(TIAddr{out(1), "post-fir-delay"});
    const auto otherPre = preset->recommendedRange(TIAddr{out(0), "pre-fir-delay"});
    QCOMPARE(pre, qMakePair(0.0, 65534.0 - 34));
    QCOMPARE(post, qMakePair(0.0, 65534.0 - 100));
    QCOMPARE(otherPre, qMakePair(0.0, 65534.0 - 1000));
    QCOMPARE(preset->recommendedRange(TIAddr{out(1), "delay"}), qMakePair(0.0, 65534.0));
}

void TestDeveloperPresetDescription::rangeDependents_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("patterns");

    const QString allTargets = "/device[0]/output[-1]/crossover-fir[0]/target-delay[0]";
    QTest::newRow("mic distance") << "/device/measurement-mic-distance" << QStringList{allTargets};
    QTest::newRow("auto pre-delay") << "/device/auto-pre-delay" << QStringList{allTargets};
    QTest::newRow("sample rate") << "/device/samplerate" << QStringList{allTargets};
    QTest::newRow("delay lock") << "/device/delay-locked" << QStringList{allTargets};
    QTest::newRow("spl lock") << "/device/spl-locked" << QStringList();
    const QString ownTarget = "/device[0]/output[2]/crossover-fir[0]/target-delay[0]";
    QTest::newRow("measurement-id") << "/device/output[2]/measurement-id" << QStringList{ownTarget};
    QTest::newRow("equalize") << "/device/output[2]/crossover-fir/equalize-measurement" << QStringList{ownTarget};
    QTest::newRow("delay") << "/device/output[2]/delay" << QStringList{ownTarget};
    QTest::newRow("taps") << "/device/output[2]/crossover-fir/taps" << QStringList{ownTarget};
    QTest::newRow("input delay") << "/device/input[0]/delay" << QStringList();
    QTest::newRow("pre-fir-delay") << "/device/output[1]/pre-fir-delay"
                                   << QStringList{"/device[0]/output[1]/post-fir-delay[0]"};
    QTest::newRow("post-fir-delay") << "/device/output[1]/post-fir-delay"
                                    << QStringList{"/device[0]/output[1]/pre-fir-delay[0]"};
    QTest::newRow("gain") << "/device/output[1]/gain" << QStringList();
}

void TestDeveloperPresetDescription::rangeDependents()
{
    QFETCH(QString, address);
    QFETCH(QStringList, patterns);
    Pxl::DeveloperPresetDescription description;
    QStringList texts;
    for (const TIAddr &pattern : description.rangeDependents(TIAddr::fromString(address)))
        texts.append(pattern.toString());
    QCOMPARE(texts, patterns);
}

void TestDeveloperPresetDescription::rangeChangesAreSignalled()
{
    std::unique_ptr<Pxa::DPreset> preset = makePreset(6500, 3);
    QSignalSpy spy(preset.get(), &Pxa::DPreset::recommendedRangeChanged);
    preset->setValue(TIAddr{"device", "measurement-mic-distance"}, 9.0);
    QList<TIAddr> signalled;
    for (const QList<QVariant> &arguments : qAsConst(spy))
        signalled.append(arguments.at(0).value<TIAddr>());
    QCOMPARE(signalled, (QList<TIAddr>{TIAddr{out(0), "crossover-fir", "target-delay"},
                                       TIAddr{out(1), "crossover-fir", "target-delay"},
                                       TIAddr{out(2), "crossover-fir", "target-delay"}}));
}

void TestDeveloperPresetDescription::validateSystemId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");

    const int line = int(Pxl::SystemIdKind::ProductLineId);
    const int component = int(Pxl::SystemIdKind::SpeakerComponentId);
    const int presetId = int(Pxl::SystemIdKind::PresetId);
    QTest::newRow("product line with name") << "abc.def" << line << 0;
    QTest::newRow("product line without name") << "abcdef" << line << 1;
    QTest::newRow("component with a dot") << "a.b" << component << 2;
    QTest::newRow("component") << "woofer_12" << component << 0;
    QTest::newRow("preset version 12") << "name.v12" << presetId << 0;
    QTest::newRow("preset version missing digits") << "name.v" << presetId << 1;
    QTest::newRow("preset version of three digits") << "name.v123" << presetId << 2;
    QTest::newRow("preset other suffix") << "name.x1" << presetId << 2;
    QTest::newRow("preset three parts") << "a.b.c" << presetId << 2;
    QTest::newRow("preset without version") << "name" << presetId << 0;
    QTest::newRow("16 characters") << "abcdefgh.ijklmno" << line << 2;
    QTest::newRow("16 characters, component") << "abcdefghijklmnop" << component << 2;
    QTest::newRow("15 characters, component") << "abcdefghijklmno" << component << 0;
    QTest::newRow("empty product line") << "" << line << 1;
    QTest::newRow("empty preset id") << "" << presetId << 1;
    QTest::newRow("empty section") << "abc." << line << 1;
    QTest::newRow("illegal character") << "ab c.d" << line << 2;
    QTest::newRow("long first section, product line") << "abcdefghij.k" << line << 2;
    QTest::newRow("long first section, preset id") << "abcdefghij" << presetId << 2;
    QTest::newRow("long first section, component") << "abcdefghij" << component << 0;
    QTest::newRow("preset id with an empty version") << "name." << presetId << 1;
    QTest::newRow("product line with an empty first section") << ".abc" << line << 1;
    QTest::newRow("empty component") << "" << component << 1;
    QTest::newRow("component with an illegal character") << "wo#fer" << component << 2;
    QTest::newRow("preset id with a long first section and a version") << "abcdefghij.v1" << presetId << 2;
    QTest::newRow("product line of 15 characters") << "abcdefgh.ijklmn" << line << 0;
}

void TestDeveloperPresetDescription::validateSystemId()
{
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(int, result);
    QCOMPARE(Pxl::validateSystemId(id, Pxl::SystemIdKind(kind)), result);
}

HALCYRA_TEST_MAIN(TestDeveloperPresetDescription)
#include "tst_developerpresetdescription.moc"
