#include <QComboBox>
#include <QtTest/QtTest>

#include <memory>

#include "common/style/applicationstyle.h"
#include "cuscon/editors/cuscondefinitionwidgetmeter.h"
#include "pxl/cuscon/connectionmodel.h"
#include "pxl/cuscon/creatorrig.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

using Pxl::Cus::ConnectionModel;

class TestCusConDefinitionWidgetMeter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void choosesDeviceAndChannel();
    void anotherDeviceKeepsOrResetsTheChannel();

private:
    QComboBox *box(const char *name) const { return m_widget->findChild<QComboBox *>(name); }
    Pxa::TIAddr connectedAddress() const
    {
        return m_model->index(0, ConnectionModel::AddressColumn).data(Qt::EditRole).value<Pxa::TIAddr>();
    }
    quint32 connectedDevice() const
    {
        return m_model->index(0, ConnectionModel::DeviceColumn).data(Qt::EditRole).toUInt();
    }

    std::unique_ptr<CreatorRig> m_rig;
    std::unique_ptr<ConnectionModel> m_model;
    std::unique_ptr<CusConDefinitionWidgetMeter> m_widget;
};

void TestCusConDefinitionWidgetMeter::initTestCase()
{
    initApplicationStyle(QString());
    qApp->setStyleSheet(loadApplicationStyle());
}

void TestCusConDefinitionWidgetMeter::init()
{
    m_rig = std::make_unique<CreatorRig>();
    QVERIFY(m_rig->routeAmp2(m_rig->amp2a(), {0, 1, 2, 3}));
    QVERIFY(m_rig->routeAmp2(m_rig->amp2b(), {0, 1}));
    Pxa::CusConCtlDefinition meter;
    meter.name = "Meter";
    meter.type = Pxa::LevelMeter;
    m_model = std::make_unique<ConnectionModel>(meter, m_rig->selection.get(), m_rig->manager.get(), QByteArray());
    m_widget = std::make_unique<CusConDefinitionWidgetMeter>();
    m_widget->setConnectionModel(m_model.get());
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

void TestCusConDefinitionWidgetMeter::cleanup()
{
    m_widget.reset();
    m_model.reset();
    m_rig.reset();
}

void TestCusConDefinitionWidgetMeter::choosesDeviceAndChannel()
{
    // A meter without connection gets its one empty connection.
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(connectedDevice(), 0u);
    QCOMPARE(box("deviceSelector")->currentIndex(), -1);

    box("deviceSelector")->setCurrentIndex(box("deviceSelector")->findData(m_rig->amp2a()->uniqueId()));
    QCOMPARE(connectedDevice(), m_rig->amp2a()->uniqueId());
    QComboBox *channels = box("channelSelector");
    QVERIFY(channels->count() >= 3);
    QCOMPARE(channels->currentIndex(), channels->findData(QVariant::fromValue(connectedAddress())));

    channels->setCurrentIndex(2);
    QCOMPARE(connectedAddress(), channels->itemData(2).value<Pxa::TIAddr>());
    SAVE_SCREENSHOT(m_widget.get(), QStringLiteral("cuscondefinitionwidgetmeter"));

    // A change in the model shows at once.
    m_model->setData(m_model->index(0, ConnectionModel::AddressColumn), channels->itemData(1), Qt::EditRole);
    QCOMPARE(channels->currentIndex(), 1);
}

void TestCusConDefinitionWidgetMeter::anotherDeviceKeepsOrResetsTheChannel()
{
    QComboBox *devices = box("deviceSelector");
    QComboBox *channels = box("channelSelector");
    devices->setCurrentIndex(devices->findData(m_rig->amp2a()->uniqueId()));
    // A channel that no amplifier offers (as after a change of the device's structure).
    const Pxa::TIAddr lastOfA{"device", "input", 9};
    m_model->setData(m_model->index(0, ConnectionModel::AddressColumn), QVariant::fromValue(lastOfA), Qt::EditRole);

    devices->setCurrentIndex(devices->findData(m_rig->amp2b()->uniqueId()));
    QCOMPARE(connectedDevice(), m_rig->amp2b()->uniqueId());
    bool offered = false;
    for (int i = 0; i < channels->count(); ++i)
        offered = offered || channels->itemData(i).value<Pxa::TIAddr>() == lastOfA;
    // That channel is not offered: the meter moves to the first channel offered.
    QVERIFY(!offered);
    QVERIFY(channels->count() > 0);
    QCOMPARE(connectedAddress(), channels->itemData(0).value<Pxa::TIAddr>());
    QCOMPARE(channels->itemData(channels->currentIndex()).value<Pxa::TIAddr>(), connectedAddress());

    // Back on the first device a channel it offers is kept.
    channels->setCurrentIndex(0);
    const Pxa::TIAddr kept = connectedAddress();
    devices->setCurrentIndex(devices->findData(m_rig->amp2a()->uniqueId()));
    QCOMPARE(connectedAddress(), kept);
}

HALCYRA_WIDGET_TEST_MAIN(TestCusConDefinitionWidgetMeter)
#include "tst_cuscondefinitionwidgetmeter.moc"
