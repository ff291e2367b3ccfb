// The scenario enumerations are known to the meta-type system by their full
// names (queued signals and variants carry them), with their values and keys.
#include <QMetaEnum>
#include <QtTest>

#include "pxl/core/metatypes.h"
#include "pxl/core/orv.h"
#include "support/testmain.h"

// Checks five scenario enumerations as Qt's meta-type system sees them, since queued signals and
// variants depend on it. initTestCase() registers the types once, before the test functions run.
// registeredByName() then takes its rows from registeredByName_data() and compares the id found at
// run time through the full name with the id of the type itself. valuesAndKeys() works on the enum
// descriptions and fixes keys and numbers, so that renumbering an entry shows up here.
class TestScenarioEnums : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }

    void registeredByName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("UiMode") << QByteArray("Pxl::Orv::UiMode") << qMetaTypeId<Pxl::Orv::UiMode>();
        QTest::newRow("ListenerObjectType")
            << QByteArray("Pxl::Orv::ListenerObjectType") << qMetaTypeId<Pxl::Orv::ListenerObjectType>();
        QTest::newRow("DeviceCategory") << QByteArray("Pxl::Orv::DeviceCategory")
                                        << qMetaTypeId<Pxl::Orv::DeviceCategory>();
        QTest::newRow("FilterState") << QByteArray("Pxl::Orv::FilterState") << qMetaTypeId<Pxl::Orv::FilterState>();
        QTest::newRow("SyncState") << QByteArray("Pxl::Orv::SyncState") << qMetaTypeId<Pxl::Orv::SyncState>();
    }
    void registeredByName()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, id);
        // QMetaType::type() gives 0 for a name nobody registered, which is the id of no row.
        QCOMPARE(QMetaType::type(name.constData()), id);
    }

    void valuesAndKeys()
    {
        const QMetaEnum sync = QMetaEnum::fromType<Pxl::Orv::SyncState>();
        const QStringList keys{"Unmapped", "Offline",  "Inconsistent", "FetchingState",
                               "ReadyToSync", "Syncing", "InSync",      "SyncLost"};
        QCOMPARE(sync.keyCount(), keys.size());
        // The loop index serves as the enum value, so the list must stay in value order from 0
        // without gaps: "InSync" at index 6 must have the value 6.
        for (int value = 0; value < keys.size(); ++value)
            QCOMPARE(QString::fromLatin1(sync.valueToKey(value)), keys[value]);
        const QMetaEnum filter = QMetaEnum::fromType<Pxl::Orv::FilterState>();
        QCOMPARE(filter.keyToValue("Uninitialized"), -1);
        QCOMPARE(filter.keyToValue("OldAlgorithm"), 100);
        QCOMPARE(filter.keyToValue("NewAlgorithm"), 101);
        QCOMPARE(int(Pxl::Orv::Amplifier2), 4);
        QCOMPARE(int(Pxl::Orv::Average), 6);
        QCOMPARE(int(Pxl::Orv::SelectMode), 3);
        // A state carried in a variant reads back as its number and as itself.
        const QVariant carried = QVariant::fromValue(Pxl::Orv::ReadyToSync);
        QCOMPARE(carried.toInt(), 4);
        QCOMPARE(carried.value<Pxl::Orv::SyncState>(), Pxl::Orv::ReadyToSync);
    }
};

HALCYRA_TEST_MAIN(TestScenarioEnums)
#include "tst_scenarioenums.moc"
