#include <QSignalSpy>
#include <QtTest>

#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/dsp/biquadparam.h"
#include "pxl/core/metatypes.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/cuscon/definitionmodel.h"
#include "pxl/cuscon/virtualcuscon.h"
#include "support/cusconvaluefixture.h"
#include "support/rowcommands.h"
#include "support/testmain.h"

using Pxl::Cus::DefinitionModel;
using Pxl::Cus::VirtualCusCon;

namespace {

Pxa::CusConCtlDefinition virtualCusConControl(const QByteArray &name, Pxa::CusConCtlType type, unsigned bands = 0)
{
    Pxa::CusConCtlDefinition c;
    c.name = name;
    c.type = type;
    c.connections = {{7, Pxa::TIAddr{"device", "input", 0}}};
    if (type == Pxa::EqParametric)
        c.defaultValueEq = Pxl::Cus::defaultEqValue(bands);
    return c;
}

QVariant gain(double dB)
{
    return QVariant::fromValue(CusConGainValue(false, dB));
}

// The values of the controls as text, in control order.
QStringList texts(const VirtualCusCon &preview)
{
    QStringList out;
    for (const Pxa::CusConCtlValue &value : preview.values().ctlValues)
        out << Pxl::Cus::valueText(value);
    return out;
}

} // namespace

class TestVirtualCusCon : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesFollowAddedAndRemovedControls();
    void definitionFollowsTheModel();
    void bandCountResetsOnlyThatControl();
    void eqDefaultness();
    void loadedValues();
    void noDevicesAndAlwaysInStep();
};

void TestVirtualCusCon::initTestCase()
{
    Pxl::registerMetaTypes();
}

void TestVirtualCusCon::valuesFollowAddedAndRemovedControls()
{
    DefinitionModel model(nullptr, nullptr);
    model.addControl(virtualCusConControl("Level", Pxa::Gain));
    VirtualCusCon preview(&model);
    QCOMPARE(texts(preview), QStringList{QStringLiteral("0.0 dB")});
    preview.setValue(0, gain(-6.0));
    model.addControl(virtualCusConControl("Wait", Pxa::Delay));
    model.addControl(virtualCusConControl("Trim", Pxa::Gain));
    preview.setValue(1, 96);
    preview.setValue(2, gain(2.5));
    QCOMPARE(texts(preview), (QStringList{QStringLiteral("-6.0 dB"), QStringLiteral("96 smp (192 kHz)"),
                                          QStringLiteral("2.5 dB")}));

    // Removing the middle control takes exactly its value.
    QVERIFY(runButtonCommand(model.index(1, 2)));
    QCOMPARE(texts(preview), (QStringList{QStringLiteral("-6.0 dB"), QStringLiteral("2.5 dB")}));
    QCOMPARE(preview.controlCount(), 2);
    QCOMPARE(preview.controlName(1), QStringLiteral("Trim"));

    // Renaming keeps every value.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Main")));
    QCOMPARE(preview.controlName(0), QStringLiteral("Main"));
    QCOMPARE(texts(preview), (QStringList{QStringLiteral("-6.0 dB"), QStringLiteral("2.5 dB")}));

    // Loading a definition starts from the defaults again.
    Pxa::CusConDefinition loaded(QStringLiteral("Loaded"), QColor(Qt::red));
    loaded.addControl(virtualCusConControl("Hush", Pxa::Mute));
    loaded.addControl(virtualCusConControl("Level", Pxa::Gain));
    model.setDefinition(loaded);
    QCOMPARE(texts(preview), (QStringList{QStringLiteral("Mute On"), QStringLiteral("0.0 dB")}));
    QCOMPARE(preview.values().ctlValues.at(0).value.value<Pxa::CusConMuteValue>(), Pxa::NoState);
}

void TestVirtualCusCon::definitionFollowsTheModel()
{
    DefinitionModel model(nullptr, nullptr);
    VirtualCusCon preview(&model);
    QSignalSpy changed(&preview, &VirtualCusCon::definitionChanged);
    QCOMPARE(preview.definition().displayName(), QStringLiteral("preview"));
    QCOMPARE(preview.definition().colour(), QColor(Qt::blue));

    model.addControl(virtualCusConControl("Tone", Pxa::EqParametric, 2));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(preview.controlType(0), Pxa::EqParametric);
    QCOMPARE(preview.definition().controls().at(0).defaultValueEq.bandCount(), 2);
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Air")));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(preview.definition().controls().at(0).nameText(), QStringLiteral("Air"));
}

void TestVirtualCusCon::bandCountResetsOnlyThatControl()
{
    DefinitionModel model(nullptr, nullptr);
    model.addControl(virtualCusConControl("Low", Pxa::EqParametric, 2));
    model.addControl(virtualCusConControl("High", Pxa::EqParametric, 2));
    VirtualCusCon preview(&model);
    const Pxa::CusConEqValue shaped({eqBand(120.0, Pxa::Bell, 1.0, -4.0, true)});
    preview.setValue(0, QVariant::fromValue(shaped));
    preview.setValue(1, QVariant::fromValue(shaped));
    preview.setControlBypass(1, true);
    QVERIFY(preview.isEqNonDefault(1));

    QSignalSpy defaultness(&preview, &VirtualCusCon::eqDefaultnessStateChanged);
    QVERIFY(model.setData(model.index(1, 0), 3, DefinitionModel::BandCountRole));
    QCOMPARE(defaultness.count(), 1);
    QVERIFY(!preview.isEqNonDefault(1));
    const Pxa::CusConCtlValue reset = preview.values().ctlValues.at(1);
    QVERIFY(reset.value.value<Pxa::CusConEqValue>() == Pxl::Cus::defaultEqValue(3));
    QVERIFY(!reset.isBypass);
    QCOMPARE(reset.type, quint8(Pxa::EqParametric));
    // The other control keeps its EQ.
    QVERIFY(preview.values().ctlValues.at(0).value.value<Pxa::CusConEqValue>() == shaped);
    QVERIFY(preview.isEqNonDefault(0));
}

void TestVirtualCusCon::eqDefaultness()
{
    DefinitionModel model(nullptr, nullptr);
    model.addControl(virtualCusConControl("Level", Pxa::Gain));
    model.addControl(virtualCusConControl("Tone", Pxa::EqParametric, 2));
    VirtualCusCon preview(&model);
    QSignalSpy defaultness(&preview, &VirtualCusCon::eqDefaultnessStateChanged);
    QVERIFY(!preview.isEqNonDefault(1));

    // Any setting marks the EQ as changed, once; a gain setting does nothing of the kind.
    preview.setValue(0, gain(-1.0));
    QCOMPARE(defaultness.count(), 0);
    const Pxa::CusConEqValue other({eqBand(500.0, Pxa::Bell, 2.0, 3.0, true)});
    preview.setValue(1, QVariant::fromValue(other));
    QCOMPARE(defaultness.count(), 1);
    QVERIFY(preview.isEqNonDefault(1));
    preview.setValue(1, QVariant::fromValue(Pxl::Cus::defaultEqValue(2)));
    QCOMPARE(defaultness.count(), 1);

    // A fresh comparison after a structural change finds the value equal to the default.
    model.addControl(virtualCusConControl("Trim", Pxa::Gain));
    QVERIFY(!preview.isEqNonDefault(1));
    preview.setValue(1, QVariant::fromValue(other));
    QCOMPARE(defaultness.count(), 2);
}

void TestVirtualCusCon::loadedValues()
{
    DefinitionModel model(nullptr, nullptr);
    model.addControl(virtualCusConControl("Hush", Pxa::Mute));
    model.addControl(virtualCusConControl("Tone", Pxa::EqParametric, 1));
    VirtualCusCon preview(&model);
    QVERIFY(!preview.isEqNonDefault(1));

    Pxa::CusConValues loaded = preview.values();
    loaded.isBypass = true;
    loaded.ctlValues[0].value = QVariant::fromValue(Pxa::Muted);
    loaded.ctlValues[1].value = QVariant::fromValue(Pxa::CusConEqValue({eqBand(80.0, Pxa::Bell, 1.0, 6.0, true)}));
    preview.setValues(loaded);
    QCOMPARE(preview.values().ctlValues.at(0).value.value<Pxa::CusConMuteValue>(), Pxa::NoState);
    QVERIFY(preview.values().isBypass);
    // The loaded EQ is compared afresh, not read from what was known before.
    QVERIFY(preview.isEqNonDefault(1));
}

void TestVirtualCusCon::noDevicesAndAlwaysInStep()
{
    DefinitionModel model(nullptr, nullptr);
    model.addControl(virtualCusConControl("Level", Pxa::Gain));
    VirtualCusCon preview(&model);
    preview.setBypass(true);
    QVERIFY(preview.values().isBypass);
    QCOMPARE(preview.definitionState(), Pxl::Cus::Complete);
    QCOMPARE(preview.valueState(), Pxl::Cus::InSync);
    QVERIFY(preview.devices().isEmpty());
    QVERIFY(preview.devicesWithExhaustedResources(0).isEmpty());
    QVERIFY(!preview.deviceByUniqueId(7));
}

HALCYRA_TEST_MAIN(TestVirtualCusCon)
#include "tst_virtualcuscon.moc"
