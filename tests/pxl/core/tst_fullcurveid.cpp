/*
 * Checks the value type that identifies a curve by type, side and index: its texts, its
 * classification, equality, hashing and its way through Qt's signals. A table gives the expected
 * texts for known, odd and out-of-range numbers. The hash is compared with values worked out by
 * hand, and a set confirms that different ids stay apart. The signal test registers the meta types
 * first and then sends an id through a queued connection.
 */
#include <QtTest>

#include "support/testmain.h"

#include "pxl/core/fullcurveid.h"
#include "pxl/core/metatypes.h"

using Pxl::FullCurveId;

// Carries an id through a queued connection, which needs the registered type.
class CurveIdEmitter : public QObject
{
    Q_OBJECT
signals:
    // The type is written with its namespace because moc records it as spelled, and that text has
    // to match the registered name.
    void curve(Pxl::FullCurveId id);
};

class TestFullCurveId : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void defaultId();
    void equalityAndHash();
    void travelsInQueuedSignals();
};

// The display name ignores the side, while the file stem follows it: type 3 gives fir_by_output or
// fir_by_input. Types 0 to 6 print as words and all others as numbers.
void TestFullCurveId::texts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<bool>("total");
    QTest::addColumn<bool>("filter");

    QTest::newRow("measurement output") << 0 << 1 << 2 << "FullCurveId(Measurement, Output, 2)" << "Measurement"
                                        << "iir_pre_fir_eq_by_output" << false << false;
    QTest::newRow("measurement input") << 0 << 0 << 0 << "FullCurveId(Measurement, Input, 0)" << "Measurement"
                                       << "master_eq_by_input" << false << false;
    // Type 1 is neither a total nor a filter curve and has no display name, but still has a file
    // stem.
    QTest::newRow("pre-fir") << 1 << 1 << 0 << "FullCurveId(PreFir, Output, 0)" << "" << "iir_pre_fir_eq_by_output"
                             << false << false;
    QTest::newRow("iir input") << 2 << 0 << 3 << "FullCurveId(Iir, Input, 3)" << "IIR + Ch. EQ"
                               << "master_eq_by_input" << false << true;
    QTest::newRow("fir output") << 3 << 1 << 5 << "FullCurveId(Fir, Output, 5)" << "FIR + Delay" << "fir_by_output"
                                << false << true;
    QTest::newRow("fir input") << 3 << 0 << 1 << "FullCurveId(Fir, Input, 1)" << "FIR + Delay" << "fir_by_input"
                               << false << true;
    QTest::newRow("net output") << 4 << 1 << 0 << "FullCurveId(Net, Output, 0)" << "Total" << "total_by_output"
                                << true << false;
    QTest::newRow("net filter") << 5 << 0 << 0 << "FullCurveId(NetFilter, Input, 0)" << "Total Filter"
                                << "total_filter_by_input" << false << true;
    QTest::newRow("sum") << 6 << 0 << 1 << "FullCurveId(Sum, Input, 1)" << "Total (w/o EQ)"
                         << "total_without_master_eq_by_input" << true << false;
    QTest::newRow("type 7") << 7 << 1 << 0 << "FullCurveId(7, Output, 0)" << "" << "iir_pre_fir_eq_by_output"
                            << false << false;
    QTest::newRow("master eq") << 8 << 0 << 0 << "FullCurveId(8, Input, 0)" << "Master EQ" << "master_eq_by_input"
                               << false << true;
    QTest::newRow("room eq") << 9 << 0 << 2 << "FullCurveId(9, Input, 2)" << "Room EQ" << "master_eq_by_input"
                             << false << true;
    QTest::newRow("crossover") << 10 << 1 << 4 << "FullCurveId(10, Output, 4)" << "" << "iir_pre_fir_eq_by_output"
                               << false << false;
    QTest::newRow("none") << 11 << 0 << -1 << "FullCurveId(11, Input, -1)" << "" << "" << false << false;
    // Side 7 is kept and printed as a number, and the file stem treats it like an input.
    QTest::newRow("odd side") << 3 << 7 << 0 << "FullCurveId(Fir, 7, 0)" << "FIR + Delay" << "fir_by_input"
                              << false << true;
    // Numbers outside the known types can still be stored and printed; their names are empty and
    // both flags are false.
    QTest::newRow("unknown type") << 42 << 1 << 0 << "FullCurveId(42, Output, 0)" << "" << "" << false << false;
    QTest::newRow("negative type") << -1 << 1 << 0 << "FullCurveId(-1, Output, 0)" << "" << "" << false << false;
}

void TestFullCurveId::texts()
{
    QFETCH(int, type);
    QFETCH(int, side);
    QFETCH(int, index);
    const FullCurveId id(type, side, index);
    QTEST(id.toString(), "text");
    QTEST(id.displayName(), "display");
    QTEST(id.fileStem(), "stem");
    QTEST(id.isTotalCurve(), "total");
    QTEST(id.isFilterCurve(), "filter");
    QString debugText;
    // The temporary QDebug is destroyed at the end of this statement, which completes the text. It
    // leaves a trailing space, hence trimmed() below.
    QDebug(&debugText) << id;
    QTEST(debugText.trimmed(), "text");
}

void TestFullCurveId::defaultId()
{
    const FullCurveId id;
    QCOMPARE(id.type(), 11);
    QCOMPARE(id.side(), 0);
    QCOMPARE(id.index(), -1);
    QCOMPARE(id, FullCurveId(FullCurveId::None, FullCurveId::InputSide, -1));
}

void TestFullCurveId::equalityAndHash()
{
    // Each inequality below changes just one of the three parts, so a comparison that ignored a
    // part would be noticed.
    const FullCurveId a(3, 1, 2);
    QVERIFY(a == FullCurveId(3, 1, 2));
    QVERIFY(a != FullCurveId(3, 0, 2));
    QVERIFY(a != FullCurveId(2, 1, 2));
    QVERIFY(a != FullCurveId(3, 1, 1));
    // ((2 + 10) ^ 3) ^ seed, worked out by hand.
    QCOMPARE(qHash(a, 0), uint(15));
    // The 10 is added for the output side: 2 + 10 = 12, 12 ^ 3 = 15, and with the seed 15 ^ 0x100
    // = 0x10f.
    QCOMPARE(qHash(a, 0x100), uint(0x10f));
    // Index -1 on the input side with type 0 leaves all 32 bits set.
    QCOMPARE(qHash(FullCurveId(0, 0, -1), 0), uint(0xffffffff));

    QSet<FullCurveId> ids;
    for (int type = 0; type <= 11; ++type)
        for (int side = 0; side <= 1; ++side)
            for (int index = -1; index < 12; ++index)
                ids.insert(FullCurveId(type, side, index));
    // 12 types, 2 sides and the 13 indexes from -1 to 11 make 312 ids. Some share a hash, such as
    // input 10 and output 0 of one type, so equality has to keep them apart.
    QCOMPARE(ids.size(), 12 * 2 * 13);
    QVERIFY(ids.contains(FullCurveId(10, 1, 11)));
}

void TestFullCurveId::travelsInQueuedSignals()
{
    Pxl::registerMetaTypes();
    // Looking the type up by its name must lead to the same id as the compile-time lookup.
    QCOMPARE(QMetaType::type("Pxl::FullCurveId"), qMetaTypeId<FullCurveId>());

    CurveIdEmitter emitter;
    FullCurveId received;
    connect(&emitter, &CurveIdEmitter::curve, this, [&received](const FullCurveId &id) { received = id; },
            Qt::QueuedConnection);
    // The spy records at the moment of the emit, unlike the queued lambda.
    QSignalSpy spy(&emitter, &CurveIdEmitter::curve);
    emit emitter.curve(FullCurveId(5, 1, 3));
    // Still the default id, as the queued call waits for the event loop; a direct connection would
    // fail here. QTRY_COMPARE then runs the loop until the id arrives or the time is up.
    QCOMPARE(received, FullCurveId());
    QTRY_COMPARE(received, FullCurveId(5, 1, 3));
    QCOMPARE(spy.at(0).at(0).value<FullCurveId>(), FullCurveId(5, 1, 3));
}

HALCYRA_TEST_MAIN(TestFullCurveId)
#include "tst_fullcurveid.moc"
