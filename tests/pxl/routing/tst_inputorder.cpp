/*
 * Checks that putting a global preset's inputs into order of first use by the outputs also
 * rewrites the outputs' references and carries each input's values along. Every row starts from a
 * new default preset, made from the registry that initTestCase sets up once. The test names the
 * inputs, writes the references, runs the reordering and then reads both back from the same
 * preset.
 */
#include <QtTest>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/routing/inputorder.h"
#include "pxl/rules/presetaddresses.h"
#include "support/developerpresets.h"
#include "support/testmain.h"

// The inputs of a global preset put into the order of the outputs that use them.
class TestInputOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inputsFollowTheirOutputs_data();
    void inputsFollowTheirOutputs();

private:
    std::unique_ptr<DeveloperPresets> m_presets;
};

void TestInputOrder::initTestCase()
{
    m_presets = std::make_unique<DeveloperPresets>();
}

void TestInputOrder::inputsFollowTheirOutputs_data()
{
    QTest::addColumn<QVector<int>>("refs");
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<QVector<int>>("refsAfter");

    QTest::newRow("already in order") << QVector<int>{0, 0, 1, 2} << QVector<int>{0, 1, 2, 3}
                                      << QVector<int>{0, 0, 1, 2};
    // Entry n of the order is the old index of the input now at n. Output 0 uses input 2 and
    // output 1 uses input 0, so these come first; the unused inputs 1 and 3 follow in ascending
    // order. References to 2 become 0 and references to 0 become 1.
    QTest::newRow("two-way channel last") << QVector<int>{2, 0, 0, 2} << QVector<int>{2, 0, 1, 3}
                                          << QVector<int>{0, 1, 1, 0};
    // 255 matches no input: it claims no place in the order and stays 255.
    QTest::newRow("free outputs and unused inputs") << QVector<int>{255, 3, 255, 1} << QVector<int>{3, 1, 0, 2}
                                                    << QVector<int>{255, 0, 255, 1};
    QTest::newRow("nothing used") << QVector<int>{255, 255, 255, 255} << QVector<int>{0, 1, 2, 3}
                                  << QVector<int>{255, 255, 255, 255};
}

void TestInputOrder::inputsFollowTheirOutputs()
{
    QFETCH(QVector<int>, refs);
    QFETCH(QVector<int>, order);
    QFETCH(QVector<int>, refsAfter);

    std::unique_ptr<Pxa::DPreset> preset = Pxl::createDefaultAmp2GlobalPreset(m_presets->registry());
    for (int i = 0; i < 4; ++i)
        preset->item(Pxa::inputAddress(i).child("name"))->setValue(QStringLiteral("in%1").arg(i));
    for (int o = 0; o < refs.size(); ++o)
        preset->item(Pxl::outputAddr(o).child("input-ref"))->setValue(refs.at(o));

    QCOMPARE(Pxl::orderInputsByOutputs(*preset), order);

    QVector<int> refsNow;
    for (int o = 0; o < refs.size(); ++o)
        refsNow << preset->value(Pxl::outputAddr(o).child("input-ref")).toInt();
    QCOMPARE(refsNow, refsAfter);
    // Each input moved with its values.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(preset->value(Pxa::inputAddress(i).child("name")).toString(),
                 QStringLiteral("in%1").arg(order.at(i)));
}

HALCYRA_TEST_MAIN(TestInputOrder)
#include "tst_inputorder.moc"
