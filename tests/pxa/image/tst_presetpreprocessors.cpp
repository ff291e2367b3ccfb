#include <QtTest>

#include "core/exception.h"
#include "device/devicedata.h"
#include "image/presetvalues.h"
#include "image/rqbinpresetcontext.h"
#include "image/trivialpresetpreprocessor.h"
#include "preset/dpreset.h"
#include "tree/tiaddr.h"
#include "zorbinpresets.h"

using namespace Pxa;

namespace {

DeviceData deviceOfType(quint16 type, int components)
{
    DeviceData data;
    for (int c = 0; c < components; ++c) {
        QByteArray entry(DeviceData::EntrySize, '\0');
        entry[0] = char(type & 0xFF);
        entry[1] = char(type >> 8);
        data.append(entry);
    }
    return data;
}

// A context that only carries an out-division, as a joined preset's has.
class DivisionContext : public PresetContext
{
public:
    explicit DivisionContext(const QVariant &division) : m_division(division) {}
    QVariant value(const TIAddr &address) const override
    {
        return address == TIAddr{"context", "out-division"} ? m_division : QVariant();
    }
    bool accepts(const TIAddr &address) const override { return address == TIAddr{"context", "out-division"}; }

private:
    QVariant m_division;
};

std::unique_ptr<DPreset> presetWithOutputs(PresetDescription *d, int outputs, const QVariant &division)
{
    auto p = std::make_unique<DPreset>(d);
    p->setPresetTypeId(6500);
    p->setChildCount(TIAddr{"device"}, "output", outputs);
    for (int o = 0; o < outputs; ++o)
        p->item(TIAddr{"device", "output", o})->setChildValue("delay", 10 * o);
    if (division.isValid())
        p->setContext(QSharedPointer<DivisionContext>::create(division));
    return p;
}

QString unprocessingFailure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PresetUnprocessingError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestPresetPreprocessors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void trivial();
    void contextValues();
    void presetValues();

private:
    ZorBinDescriptions d;
};

void TestPresetPreprocessors::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(deviceOfType(145, 1).deviceTypeId() == 145);
}

void TestPresetPreprocessors::trivial()
{
    TrivialPresetPreprocessor t;
    auto p = presetWithOutputs(&d.zor6500, 2, QVariant());
    const DeviceData dev = deviceOfType(145, 1);
    QVERIFY(t.preprocess(*p, dev).isEmpty());
    QCOMPARE(t.unprocess({p.get()}, dev), p.get());
    auto q = presetWithOutputs(&d.zor6500, 1, QVariant());
    QCOMPARE(unprocessingFailure([&] { t.unprocess({p.get(), q.get()}, dev); }),
             QStringLiteral("Error unprocessing \"2\" preset parts: Not Implemented"));
    QCOMPARE(unprocessingFailure([&] { t.unprocess({}, dev); }),
             QStringLiteral("Error unprocessing \"0\" preset parts: Not Implemented"));
}

void TestPresetPreprocessors::contextValues()
{
    RqBin::PresetContext c(145);
    QVERIFY(c.accepts(TIAddr{"context", "adc-in-dbu"}));
    QVERIFY(!c.accepts(TIAddr{"context", "base-preset"}));
    QCOMPARE(c.value(TIAddr{"context", "adc-in-dbu"}).toDouble(), 22.88);
    c.setAdcInDbuOverride(12.5);
    QCOMPARE(c.value(TIAddr{"context", "adc-in-dbu"}).toDouble(), 12.5);
    QCOMPARE(c.value(TIAddr{"context", "device-type-id"}).toInt(), 145);
    const auto *ch = c.value(TIAddr{"context", "amplifier-characteristic"}).value<const AmplifierCharacteristic *>();
    QVERIFY(ch);
    QCOMPARE(ch->hardwareId(), 145);
    QCOMPARE(ch->variant(), 0);
    QVERIFY(!c.value(TIAddr{"context", "other"}).isValid());
    c.setOutDivision({1, 2});
    const QVariant v = c.value(TIAddr{"context", "out-division"});
    QVERIFY(v.canConvert<QVariantList>());
    QCOMPARE(v.value<QVariantList>().size(), 2);
}

void TestPresetPreprocessors::presetValues()
{
    auto p = presetWithOutputs(&d.zor6500, 1, QVariant());
    p->deviceItem()->child("name")->setValue(QStringLiteral("Hall"));
    QCOMPARE(presetDeviceName(*p), QStringLiteral("Hall"));
    QCOMPARE(intValueOr(p.get(), TIAddr{"device", "output", 0, "delay"}, -5), 0);
    QCOMPARE(intValueOr(p.get(), TIAddr{"device", "nothing"}, -5), -5);
    QCOMPARE(intValueOr(nullptr, TIAddr{"device", "name"}, 7), 7);
    QCOMPARE(intValueOr(p.get(), TIAddr(), 7), 7);
    QCOMPARE(intValueOr(p.get(), TIAddr{"device", "name"}, 7), 0);
}

QTEST_GUILESS_MAIN(TestPresetPreprocessors)
#include "tst_presetpreprocessors.moc"
