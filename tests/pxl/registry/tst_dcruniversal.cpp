/*
 * Checks the registry that ties preset type numbers and device type numbers to descriptions,
 * default presets, binary mappers, preprocessors and model limits. One registry is built before
 * the first test and shared; the tests query it and compare pointers where two numbers must lead
 * to the same object. Default presets are sent through XML and through device images and must come
 * back equal, or settle after one pass where an image cannot hold every field. The last tests
 * cover the comparators for values held in a QVariant and a second registry living beside the
 * first.
 */
#include <QtTest>

#include "support/devicedatafixture.h"
#include "support/testmain.h"

#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/identity/devicedata.h"
#include "pxa/identity/deviceidentity.h"
#include "pxa/limits/modellimits.h"
#include "pxa/converter/binaryconverter.h"
#include "pxa/rqbin/rqbinpresetpreprocessor.h"
#include "pxa/image/trivialpresetpreprocessor.h"
#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"
#include "pxa/zorbin/zorbinuserpresetbinaryfilemapper.h"
#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "pxa/rqbin/rqbinpresetbinaryfilemapper.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/treeutils.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/core/devicetypes.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxa/xmlpreset/xmlpresetwriter.h"

using namespace Pxl;

namespace {

// Whether the comparator registered for the type orders a before b, as a
// QVariant of the type compares.
template <typename T>
bool registeredLess(const T &a, const T &b)
{
    // QMetaType::compare() returns false when no comparator is registered for the type, so a
    // missing registration fails the test just as a wrong order does.
    int order = 0;
    return QMetaType::compare(&a, &b, qMetaTypeId<T>(), &order) && order < 0;
}

} // namespace


class TestDcrUniversal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void descriptionsByPresetType_data();
    void descriptionsByPresetType();
    void emptyPresetsRoundTrip_data();
    void emptyPresetsRoundTrip();
    void deviceTypesToDescriptions();
    void typesWithoutImageHaveNoMapper();
    void binaryFamiliesAndPreprocessors();
    void modelLimitsLoaded();
    void comparatorsRegistered();
    void secondRegistryStarts();

private:
    // Built once in initTestCase() and only queried afterwards, so descriptions obtained from it
    // stay comparable by pointer across the tests.
    std::unique_ptr<DCRUniversal> m_repo;
};

void TestDcrUniversal::initTestCase()
{
    m_repo = std::make_unique<DCRUniversal>(DCRUniversal::ConfigFiles(), QDir(":/fax"));
}

void TestDcrUniversal::descriptionsByPresetType_data()
{
    QTest::addColumn<int>("pti");
    QTest::addColumn<QString>("name");
    // Holds the preset type whose description must be the very same object. 6504 shares that of
    // 6502, 250 and 360 share that of 251, and 4003 shares that of 4001; the other rows name
    // themselves.
    QTest::addColumn<int>("sameAs");
    QTest::newRow("6500") << 6500 << "zor" << 6500;
    QTest::newRow("2000") << 2000 << "mv7" << 2000;
    QTest::newRow("6401") << 6401 << "zor" << 6401;
    QTest::newRow("6501") << 6501 << "zor-user" << 6501;
    QTest::newRow("6502") << 6502 << "virtual-matrix" << 6502;
    QTest::newRow("6504") << 6504 << "virtual-matrix" << 6502;
    QTest::newRow("250") << 250 << "rq" << 251;
    QTest::newRow("251") << 251 << "rq" << 251;
    QTest::newRow("360") << 360 << "rq" << 251;
    QTest::newRow("252") << 252 << "rq-core" << 252;
    QTest::newRow("4000") << 4000 << "dsp-amp-xover" << 4000;
    QTest::newRow("4001") << 4001 << "dsp-amp-global" << 4001;
    QTest::newRow("4003") << 4003 << "dsp-amp-global" << 4001;
}

void TestDcrUniversal::descriptionsByPresetType()
{
    QFETCH(int, pti);
    QFETCH(QString, name);
    QFETCH(int, sameAs);
    Pxa::PresetDescription *description = m_repo->presetDescriptionForPti(pti);
    QVERIFY(description);
    QCOMPARE(description->name(), name);
    // A comparison of pointers, not of contents: types in one group share one description object.
    QCOMPARE(description, m_repo->presetDescriptionForPti(sameAs));
    // Developer descriptions are read into the developer kind, 6500 and 6401 apart.
    QVERIFY(m_repo->presetDescriptionForPti(6500) != m_repo->presetDescriptionForPti(6401));
    // An unknown number must give null and no default. 6503 sits between the known 6502 and 6504,
    // so a lookup by range would be caught.
    for (int unknown : {-3, -1, 0, 6503, 9999})
        QVERIFY(!m_repo->presetDescriptionForPti(unknown));
}

void TestDcrUniversal::emptyPresetsRoundTrip_data()
{
    QTest::addColumn<int>("pti");
    for (int pti : {6500, 2000, 6401, 6501, 6502, 6504, 250, 251, 360, 252, 4000, 4001, 4003})
        QTest::newRow(QByteArray::number(pti)) << pti;
}

void TestDcrUniversal::emptyPresetsRoundTrip()
{
    QFETCH(int, pti);
    const QByteArray xml = m_repo->emptyPresetXml(pti);
    // The preset keeps its own type number even where the description is shared: 6504 must be
    // written as 6504, although its description is that of 6502.
    QVERIFY(xml.contains(QByteArray("<configuration preset-type-id=\"") + QByteArray::number(pti) + "\">"));
    // QBuffer works on a byte array it can modify, so it gets a copy and xml stays untouched for
    // the comparison at the end.
    QByteArray copy = xml;
    QBuffer buffer(&copy);
    std::unique_ptr<Pxa::DPreset> read(Pxa::readPresetXml(&buffer, m_repo.get()));
    QVERIFY(read);
    QCOMPARE(read->presetTypeId(), pti);
    QCOMPARE(read->description(), m_repo->presetDescriptionForPti(pti));
    std::unique_ptr<Pxa::DPreset> fresh(m_repo->createPreset(pti));
    // The tree read from the XML must equal that of a newly created preset, and writing it again
    // must give the same bytes; the two checks cover reading and writing separately.
    QVERIFY(Pxa::subtreesEqual(fresh->deviceItem(), read->deviceItem()));
    QCOMPARE(Pxa::presetToXmlBytes(read.get()), xml);
}

void TestDcrUniversal::deviceTypesToDescriptions()
{
    // Device types and preset types are separate number ranges: device type 64 leads to preset
    // type 6401, 134 to 2000 and 176 to 4000, or to 4001 for the global preset.
    QCOMPARE(m_repo->presetDescriptionForDeviceType(64), m_repo->presetDescriptionForPti(6401));
    QCOMPARE(m_repo->presetDescriptionForDeviceType(134), m_repo->presetDescriptionForPti(2000));
    QCOMPARE(m_repo->presetDescriptionForDeviceType(176), m_repo->presetDescriptionForPti(4000));
    QCOMPARE(m_repo->globalPresetDescriptionForDeviceType(176), m_repo->presetDescriptionForPti(4001));
    // An unlisted device type still has a global description, that of 6501, whereas the ordinary
    // lookup below gives null.
    QCOMPARE(m_repo->globalPresetDescriptionForDeviceType(999), m_repo->presetDescriptionForPti(6501));
    QVERIFY(!m_repo->presetDescriptionForDeviceType(999));
    QCOMPARE(m_repo->ddeCount(device(20, "1.0.0.0")), 36);
    QVERIFY(!deviceTypeName(135).isEmpty());
}

void TestDcrUniversal::typesWithoutImageHaveNoMapper()
{
    // The first four types are known to the registry and yet have no image form; 9999 is unknown.
    // Both cases answer with null.
    for (int pti : {2000, 4003, 6502, 6504, 9999})
        QVERIFY(!m_repo->binaryMapperForPti(pti));
}

void TestDcrUniversal::binaryFamiliesAndPreprocessors()
{
    for (int pti : {6401, 6500}) {
        // The caller owns the mapper it is given. A null mapper fails here too, because
        // dynamic_cast of a null pointer yields null.
        std::unique_ptr<Pxa::BinaryMapperBase> mapper(m_repo->binaryMapperForPti(pti));
        QVERIFY2(dynamic_cast<ZorBin::PresetBinaryFileMapper *>(mapper.get()), qPrintable(QString::number(pti)));
    }
    for (int pti : {250, 251, 360}) {
        std::unique_ptr<Pxa::BinaryMapperBase> mapper(m_repo->binaryMapperForPti(pti));
        QVERIFY2(dynamic_cast<RqBin::PresetBinaryFileMapper *>(mapper.get()), qPrintable(QString::number(pti)));
    }
    std::unique_ptr<Pxa::BinaryMapperBase> user(m_repo->binaryMapperForPti(6501));
    QVERIFY(dynamic_cast<ZorBin::UserPresetBinaryFileMapper *>(user.get()));
    QCOMPARE(user->description(), m_repo->presetDescriptionForPti(6501));
    std::unique_ptr<Pxa::BinaryMapperBase> global(m_repo->binaryMapperForPti(4001));
    QVERIFY(dynamic_cast<DAGlobalBin::PresetBinaryFileMapper *>(global.get()));
    std::unique_ptr<Pxa::BinaryMapperBase> gesk(m_repo->binaryMapperForPti(252));
    QVERIFY(dynamic_cast<GeskBin::PresetBinaryFileMapper *>(gesk.get()));
    std::unique_ptr<Pxa::BinaryMapperBase> xover(m_repo->binaryMapperForPti(4000));
    QVERIFY(dynamic_cast<DAXoverBin::PresetBinaryFileMapper *>(xover.get()));

    // The registry's own converter turns a default preset into an image and back.
    // Some fields do not survive an image (the crossover type reads back as
    // "Custom"), so the second image is the fixed point.
    Pxa::BinaryConverter *converter = m_repo->binaryConverter();
    // The preset types listed in typesWithoutImageHaveNoMapper() have to stay out of this list, as
    // no mapper exists to write them.
    for (int pti : {6500, 6401, 6501, 251, 252, 4000, 4001}) {
        std::unique_ptr<Pxa::DPreset> preset(m_repo->createPreset(pti, nullptr));
        const QByteArray first = converter->binaryFromPreset(*preset);
        // No preset type is passed in, so the converter has to find it from the image itself; the
        // next check confirms that it did.
        std::unique_ptr<Pxa::DPreset> back(converter->presetFromBinary(first));
        QCOMPARE(back->presetTypeId(), pti);
        const QByteArray second = converter->binaryFromPreset(*back);
        // Only the size is compared with the first image, because fields lost on the first pass
        // may change its bytes. From the second image on, the bytes must no longer change.
        QCOMPARE(second.size(), first.size());
        std::unique_ptr<Pxa::DPreset> again(converter->presetFromBinary(second));
        QCOMPARE(converter->binaryFromPreset(*again), second);
    }

    // Device type 257 runs the RQ preprocessor; the number 251 as a device type
    // does not (it is not the preset type).
    QVERIFY(dynamic_cast<RqBin::PresetPreprocessor *>(m_repo->presetPreprocessorForDeviceType(257)));
    QVERIFY(dynamic_cast<Pxa::TrivialPresetPreprocessor *>(m_repo->presetPreprocessorForDeviceType(251)));
    // Compares pointers: both device types are served by one and the same preprocessor object.
    QCOMPARE(m_repo->presetPreprocessorForDeviceType(64), m_repo->presetPreprocessorForDeviceType(134));
}

void TestDcrUniversal::modelLimitsLoaded()
{
    const Pxa::ModelLimits *limits = m_repo->modelLimits();
    QVERIFY(limits);
    // The range depends on the preset type, the device identity and the item address together. The
    // result is checked before it is dereferenced.
    const auto range = limits->valueRange(4001, Pxa::DeviceIdentity(4, 176, {1}),
                                          Pxa::TIAddr::fromString("/device/input[2]/eq[3]/gain"));
    QVERIFY(range);
    QCOMPARE(range->first, -25.0);
    QCOMPARE(range->second, 15.0);
    // A 4001 preset narrows its value range through those limits once its
    // context names such a device; the description carries the limits.
    QCOMPARE(m_repo->presetDescriptionForPti(4001)->modelLimits(), limits);
    QCOMPARE(m_repo->presetDescriptionForPti(6501)->modelLimits(), limits);
    // A description without limits answers null, so callers have to expect that.
    QVERIFY(!m_repo->presetDescriptionForPti(6500)->modelLimits());
}

void TestDcrUniversal::comparatorsRegistered()
{
    const Pxa::TIAddr a = Pxa::TIAddr::fromString("/device/output[2]");
    const Pxa::TIAddr b = Pxa::TIAddr::fromString("/device/output[3]");
    // An address part without an index equals the same part with index 0. In Qt 5 a QVariant of a
    // custom type without a registered comparator compares by address, so two separate equal
    // values would come out unequal.
    QVERIFY(QVariant::fromValue(a) == QVariant::fromValue(Pxa::TIAddr::fromString("/device[0]/output[2]")));
    QVERIFY(registeredLess(a, b));
    QVERIFY(QVariant::fromValue(FloatVector{1, 2}) == QVariant::fromValue(FloatVector{1, 2}));
    // The first elements tie, so the second ones decide: 2 is less than 3.
    QVERIFY(registeredLess(FloatVector{1, 2}, FloatVector{1, 3}));
    QVERIFY(QVariant::fromValue(CusConGainValue(false, -3)) == QVariant::fromValue(CusConGainValue(false, -3)));
    // The flag counts before the gain: false with 9 sorts before true with -3, although 9 is the
    // larger number.
    QVERIFY(registeredLess(CusConGainValue(false, 9), CusConGainValue(true, -3)));
    QVERIFY(QVariant::fromValue(Pxa::CusConEqValue()) != QVariant::fromValue(Pxa::CusConEqValue({Pxa::EqBand()})));
    // Looking up an unregistered name gives 0. The spelling matters: this type is known without a
    // namespace, the next one with its namespace.
    QCOMPARE(QMetaType::type("CusConGainValue"), qMetaTypeId<CusConGainValue>());
    QCOMPARE(QMetaType::type("Pxa::CusConEqValue"), qMetaTypeId<Pxa::CusConEqValue>());
}

void TestDcrUniversal::secondRegistryStarts()
{
    DCRUniversal second(DCRUniversal::ConfigFiles(), QDir(":/fax"));
    QVERIFY(second.presetDescriptionForPti(6500));
    // Each registry has descriptions of its own, so a pointer taken from one does not equal that
    // from another, even for the same preset type.
    QVERIFY(second.presetDescriptionForPti(6500) != m_repo->presetDescriptionForPti(6500));
}

HALCYRA_TEST_MAIN(TestDcrUniversal)
#include "tst_dcruniversal.moc"
