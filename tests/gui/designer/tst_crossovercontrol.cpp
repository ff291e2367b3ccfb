// The crossover control and its filter order model over developer presets of
// the registry, driven as a user would: lock buttons, typed frequencies, the
// characteristic and order boxes, and the control following its lock's pair.
#include "designer/editors/crossovercontrol.h"
#include "designer/editors/filterordermodel.h"

#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/metatypes.h"
#include "pxl/rules/outputlayout.h"
#include "support/developerpresets.h"
#include "support/editorsteps.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

using Pxa::TIAddr;

// Edge 0 is the lower and edge 1 the upper end of an output's band. In a lock on the outputs (0,
// 1) the tied pair is therefore edge 1 of output 0 and edge 0 of output 1.
TIAddr crossoverFirAddr(int output, const char *tag, int edge)
{
    return TIAddr{"device", "output", output, "crossover-fir", tag, edge};
}

// The index matters for "output-map", where 0 is the lower and 1 the upper output of the pair. The
// flags and the ratio are read at the default 0.
TIAddr crossoverLockAddr(int lock, const char *tag, int index = 0)
{
    return TIAddr{"device", "xover-lock", lock, tag, index};
}

// A developer preset with three physical outputs and the locks (0, 1) and (1, 2).
std::unique_ptr<Pxa::DPreset> crossoverPreset(const DeveloperPresets &presets, int presetTypeId)
{
    auto preset = presets.make(presetTypeId);
    // The outputs come before the locks that refer to them. Three are needed so that both pairs
    // exist and a lock can later move to output 2.
    setDeviceChildCount(*preset, QStringLiteral("output"), 3);
    Pxa::TreeItem *device = preset->deviceItem();
    device->setChildCount(QStringLiteral("xover-lock"), 2);
    for (int k = 0; k < 2; ++k) {
        // Lock k joins outputs k and k + 1: k 0 stores 0 and 1, k 1 stores 1 and 2.
        Pxa::TreeItem *lock = device->child(QStringLiteral("xover-lock"), k);
        lock->child(QStringLiteral("output-map"), 0)->setValue(k);
        lock->child(QStringLiteral("output-map"), 1)->setValue(k + 1);
    }
    return preset;
}

// The orders (1 to 16) that the model leaves enabled.
QList<int> enabledOrders(const FilterOrderModel &model)
{
    QList<int> orders;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.flags(model.index(row)) & Qt::ItemIsEnabled)
            orders << row + 1;
    }
    return orders;
}

// The last order is included when the step reaches it: (2, 10, 2) gives 2, 4, 6, 8, 10.
QList<int> ordersFromTo(int first, int last, int step = 1)
{
    QList<int> orders;
    for (int order = first; order <= last; order += step)
        orders << order;
    return orders;
}

} // namespace

// The model tests change characteristics in the preset and look at which order rows stay enabled.
// The control tests then work with the widget bound to lock 0: it shows and edits the upper edge
// of the lock's lower output, and a locked property is carried over to the lower edge of the upper
// output. Each test builds its own preset with crossoverPreset(), so the order of the tests does
// not matter.
class TestCrossoverControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Pxl::registerMetaTypes(); }
    void orderModelFollowsCharacteristics_data();
    void orderModelFollowsCharacteristics();
    void orderModelPassesTheModelTester();
    void controlEditsTheLowerOutputsUpperEdge_data();
    void controlEditsTheLowerOutputsUpperEdge();
    void controlFollowsItsLock();

private:
    DeveloperPresets m_presets;
};

// "lower" is the characteristic at output 0's upper edge and "upper" the one at output 1's lower
// edge. Code 3 allows even orders, code 1 orders up to 10, codes 0 and 2 set no limit. The limits
// of both edges apply together, so 3 with 1 leaves 2, 4, 6, 8, 10.
void TestCrossoverControl::orderModelFollowsCharacteristics_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<QList<int>>("enabled");

    const QList<int> all = ordersFromTo(1, 16);
    QTest::newRow("Linkwitz-Riley both") << 3 << 3 << ordersFromTo(2, 16, 2);
    QTest::newRow("Linkwitz-Riley lower only") << 3 << 2 << ordersFromTo(2, 16, 2);
    QTest::newRow("Linkwitz-Riley upper only") << 0 << 3 << ordersFromTo(2, 16, 2);
    QTest::newRow("Bessel both") << 1 << 1 << ordersFromTo(1, 10);
    QTest::newRow("Bessel upper only") << 2 << 1 << ordersFromTo(1, 10);
    QTest::newRow("Linkwitz-Riley and Bessel") << 3 << 1 << ordersFromTo(2, 10, 2);
    QTest::newRow("Bessel and Linkwitz-Riley") << 1 << 3 << ordersFromTo(2, 10, 2);
    QTest::newRow("Butterworth and critical") << 2 << 0 << all;
}

void TestCrossoverControl::orderModelFollowsCharacteristics()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(QList<int>, enabled);

    auto preset = crossoverPreset(m_presets, 6500);
    // Built before the characteristics are written, so the enabled rows have to follow later
    // changes of the preset.
    FilterOrderModel model(preset.get(), {crossoverFirAddr(0, "characteristic", 1),
                                          crossoverFirAddr(1, "characteristic", 0)});
    QVERIFY(preset->setValue(crossoverFirAddr(0, "characteristic", 1), lower) || lower == 1);
    preset->setValue(crossoverFirAddr(1, "characteristic", 0), upper);
    // Reading both values back makes sure that the expected orders are judged against the codes of
    // this row.
    QCOMPARE(preset->value(crossoverFirAddr(0, "characteristic", 1)).toInt(), lower);
    QCOMPARE(preset->value(crossoverFirAddr(1, "characteristic", 0)).toInt(), upper);
    QCOMPARE(enabledOrders(model), enabled);
    // An order n falls by 6 n dB per octave; row 3 is order 4, hence 24.
    QCOMPARE(model.index(3).data().toString(), QStringLiteral("24 dB/Oct"));

    // Other edges of the two outputs do not count.
    FilterOrderModel other(preset.get(), {crossoverFirAddr(0, "characteristic", 0)});
    preset->setValue(crossoverFirAddr(0, "characteristic", 0), 2);
    QCOMPARE(enabledOrders(other), ordersFromTo(1, 16));
    // Wildcard patterns cover every output's edge.
    preset->setValue(crossoverFirAddr(1, "characteristic", 1), 2);
    preset->setValue(crossoverFirAddr(2, "characteristic", 1), 2);
    // Exchanges the addresses of a living model; the enabled rows must be worked out anew from the
    // wildcard without building another model.
    other.setCharacteristicAddresses({TIAddr{"device", "output", Pxa::AnyIndex, "crossover-fir", "characteristic", 1}});
    const QList<int> lowerOnly = lower == 3   ? ordersFromTo(2, 16, 2)
                                 : lower == 1 ? ordersFromTo(1, 10)
                                              : ordersFromTo(1, 16);
    QCOMPARE(enabledOrders(other), lowerOnly);
}

void TestCrossoverControl::orderModelPassesTheModelTester()
{
    auto preset = crossoverPreset(m_presets, 6500);
    FilterOrderModel model(preset.get(), {crossoverFirAddr(0, "characteristic", 1)});
    // Attached before the change below, so that it also observes the model while a characteristic
    // changes. In this mode a broken model rule counts as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 16);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("6 dB/Oct"));
    QCOMPARE(model.index(15).data().toString(), QStringLiteral("96 dB/Oct"));
    // A role that the model does not serve has to give an invalid value, not an empty text or a
    // number.
    QVERIFY(!model.index(0).data(Qt::UserRole).isValid());
    QVERIFY(!model.index(0).data(Qt::ToolTipRole).isValid());
    preset->setValue(crossoverFirAddr(0, "characteristic", 1), 3);
    // Code 3 excludes odd orders, so row 0, order 1, goes off.
    QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsEnabled));
}

void TestCrossoverControl::controlEditsTheLowerOutputsUpperEdge_data()
{
    QTest::addColumn<int>("presetTypeId");
    QTest::newRow("6500") << 6500;
    QTest::newRow("2000") << 2000;
    QTest::newRow("4000") << 4000;
}

void TestCrossoverControl::controlEditsTheLowerOutputsUpperEdge()
{
    QFETCH(int, presetTypeId);
    auto preset = crossoverPreset(m_presets, presetTypeId);
    // The second argument is the lock, not an output; lock 0 joins outputs 0 and 1.
    CrossoverControl control(preset.get(), 0);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    // The title stays a placeholder until updateTitle() is called or the pair changes. The real
    // one counts outputs from 1, so 0 and 1 read "1↔2".
    QCOMPARE(control.title(), QStringLiteral("Crossover x ↔ y"));
    control.updateTitle();
    QCOMPARE(control.title(), QStringLiteral("Crossover 1↔2"));

    auto *frequencyLock = control.findChild<QToolButton *>(QStringLiteral("frequencyLockButton"));
    auto *characteristicLock = control.findChild<QToolButton *>(QStringLiteral("characteristicLockButton"));
    auto *orderLock = control.findChild<QToolButton *>(QStringLiteral("orderLockButton"));
    auto *frequency = control.findChild<QDoubleSpinBox *>(QStringLiteral("frequencyDoubleSpinBox"));
    auto *characteristic = control.findChild<QComboBox *>(QStringLiteral("characteristicComboBox"));
    auto *order = control.findChild<QComboBox *>(QStringLiteral("orderComboBox"));
    auto *overlap = control.findChild<QToolButton *>(QStringLiteral("overlapActiveButton"));
    auto *ratio = control.findChild<QDoubleSpinBox *>(QStringLiteral("overlapRatioBox"));
    // Stops before the pointers are used, in case a name no longer matches a widget.
    QVERIFY(frequencyLock && characteristicLock && orderLock && frequency && characteristic && order && overlap
            && ratio);
    QCOMPARE(order->count(), 16);

    // Unlocked: the boxes show the lower output's upper edge and stay disabled.
    QCOMPARE(frequency->value(), preset->value(crossoverFirAddr(0, "frequency", 1)).toDouble());
    // Orders start at 1 and rows at 0.
    QCOMPARE(order->currentIndex(), preset->value(crossoverFirAddr(0, "order", 1)).toInt() - 1);
    QVERIFY(!frequency->isEnabled() && !characteristic->isEnabled() && !order->isEnabled() && !ratio->isEnabled());
    SAVE_SCREENSHOT(&control, QStringLiteral("crossovercontrol_%1_unlocked").arg(presetTypeId));

    PresetChangeWatch watch(*preset);
    // Locking the frequency ties the upper output's lower edge to it.
    QTest::mouseClick(frequencyLock, Qt::LeftButton);
    QVERIFY(preset->value(crossoverLockAddr(0, "frequency-locked")).toBool());
    QVERIFY(frequency->isEnabled());
    QVERIFY(watch.take().contains(crossoverLockAddr(0, "frequency-locked").toString()));

    typeAndEnter(frequency, QStringLiteral("1500"));
    QCOMPARE(preset->value(crossoverFirAddr(0, "frequency", 1)).toDouble(), 1500.0);
    // One typed value reaches both sides of the crossover: the edge the box is bound to and,
    // through the lock, the facing edge of output 1.
    QCOMPARE(preset->value(crossoverFirAddr(1, "frequency", 0)).toDouble(), 1500.0);
    QStringList changed = watch.take();
    QVERIFY2(changed.contains(crossoverFirAddr(0, "frequency", 1).toString()), qPrintable(changed.join(' ')));
    // Output 0's own lower edge is no part of this crossover and must not appear among the
    // changes.
    QVERIFY(!changed.contains(crossoverFirAddr(0, "frequency", 0).toString()));

    // Characteristic and order: Linkwitz-Riley leaves only even orders.
    QTest::mouseClick(characteristicLock, Qt::LeftButton);
    // Each property has its own lock, so both clicks are needed before the two boxes take input.
    QTest::mouseClick(orderLock, Qt::LeftButton);
    QVERIFY(characteristic->isEnabled() && order->isEnabled());
    // Characteristic rows equal the stored code, unlike order rows: row 3 here stores 3, while row
    // 3 of the order box stores 4.
    chooseComboRow(characteristic, 3);
    QCOMPARE(preset->value(crossoverFirAddr(0, "characteristic", 1)).toInt(), 3);
    QVERIFY(!(order->model()->flags(order->model()->index(0, 0)) & Qt::ItemIsEnabled));
    chooseComboRow(order, 3);
    QCOMPARE(order->currentText(), QStringLiteral("24 dB/Oct"));
    QCOMPARE(preset->value(crossoverFirAddr(0, "order", 1)).toInt(), 4);
    QCOMPARE(preset->value(crossoverFirAddr(1, "order", 0)).toInt(), 4);
    // A stored order shows its row.
    preset->setValue(crossoverFirAddr(0, "order", 1), 6);
    QCOMPARE(order->currentIndex(), 5);
    watch.take();

    // A wheel turn over a box without focus changes nothing.
    characteristic->setFocus();
    QVERIFY(!frequency->hasFocus() && !order->hasFocus());
    turnWheelOver(frequency);
    turnWheelOver(order);
    COMPARE_TEXTS(watch.take(), QStringList());

    // Overlap compensation enables its ratio.
    QTest::mouseClick(overlap, Qt::LeftButton);
    QVERIFY(preset->value(crossoverLockAddr(0, "overlap-active")).toBool());
    QVERIFY(ratio->isEnabled());
    // The ratio takes input only after the overlap button was pressed, hence the click first.
    typeAndEnter(ratio, QStringLiteral("0.75"));
    QCOMPARE(preset->value(crossoverLockAddr(0, "overlap-ratio")).toDouble(), 0.75);
    SAVE_SCREENSHOT(&control, QStringLiteral("crossovercontrol_%1_locked").arg(presetTypeId));
}

void TestCrossoverControl::controlFollowsItsLock()
{
    auto preset = crossoverPreset(m_presets, 6500);
    // Different frequencies on outputs 0 and 2 show which output the control reads: 800 before the
    // move, 3000 after it.
    preset->setValue(crossoverFirAddr(0, "frequency", 1), 800);
    preset->setValue(crossoverFirAddr(2, "frequency", 1), 3000);
    // Has no effect while the lock points to output 0; it shows once output 2 becomes the lower
    // one.
    preset->setValue(crossoverFirAddr(2, "characteristic", 1), 1);
    CrossoverControl control(preset.get(), 0);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    auto *frequency = control.findChild<QDoubleSpinBox *>(QStringLiteral("frequencyDoubleSpinBox"));
    auto *order = control.findChild<QComboBox *>(QStringLiteral("orderComboBox"));
    QCOMPARE(frequency->value(), 800.0);
    QCOMPARE(control.inputType(), preset->value(TIAddr{"device", "output", 0, "inputtype"}).toInt());

    // Another lock's pair, or an output map outside the locks, changes nothing.
    preset->item(crossoverLockAddr(1, "output-map", 0))->setValue(2);
    preset->setValue(TIAddr{"device", "hardwareoutput", 0, "output-map"}, 2);
    QCOMPARE(frequency->value(), 800.0);
    // Still the placeholder, so neither write made the control renew its title.
    QCOMPARE(control.title(), QStringLiteral("Crossover x ↔ y"));

    // The lock's lower output moves to output 2: the boxes follow it.
    preset->setValue(crossoverLockAddr(0, "output-map", 0), 2);
    QCOMPARE(control.lowerOutput(), 2);
    QCOMPARE(frequency->value(), 3000.0);
    QCOMPARE(control.title(), QStringLiteral("Crossover 3↔2"));
    // Bessel on the new lower output's edge: orders above 10 are disabled.
    QVERIFY(!(order->model()->flags(order->model()->index(10, 0)) & Qt::ItemIsEnabled));
    SAVE_SCREENSHOT(&control, QStringLiteral("crossovercontrol_retargeted"));

    // Outputs beyond the preset or none read "???" and "-?-".
    preset->item(crossoverLockAddr(0, "output-map", 0))->setValue(-1);
    control.updateTitle();
    QCOMPARE(control.title(), QStringLiteral("Crossover -?-↔2"));
}

HALCYRA_WIDGET_TEST_MAIN(TestCrossoverControl)
#include "tst_crossovercontrol.moc"
