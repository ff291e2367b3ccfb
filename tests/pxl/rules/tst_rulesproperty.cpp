/*
 * Writes random values to random items of a preset and checks after each write that no item holds
 * a value its description refuses. valueItems lists the possible targets, randomValue picks
 * something that fits or just misses the target's description, and DPreset::setValue applies it
 * with the rules. A refused write is a normal outcome, while any other Pxa exception fails the
 * row. Since rules can add or remove items, the target list is rebuilt after each step.
 */
#include <QtTest>

#include <QRandomGenerator>

#include <limits>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/floatvector.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/developerpresets.h"
#include "support/presetinspection.h"
#include "support/testmain.h"

using Pxa::TIAddr;

namespace {

// The items of the tree that hold a value, in tree order.
QList<const Pxa::TreeItem *> valueItems(const Pxa::DPreset &preset)
{
    // The walk uses a stack instead of recursion. Children are pushed in reverse, so for children
    // A and B, A is popped first and its whole subtree comes before B. A fixed order matters
    // because a seed picks targets by index.
    QList<const Pxa::TreeItem *> items;
    QList<const Pxa::TreeItem *> pending{preset.root()};
    while (!pending.isEmpty()) {
        const Pxa::TreeItem *node = pending.takeLast();
        if (node->description()->valueType() != QMetaType::Void)
            items.append(node);
        const QList<Pxa::TreeItem *> &children = node->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(*it);
    }
    return items;
}

// A value for the item: mostly one that its description accepts, often one
// just outside its range or list, sometimes one of another type.
QVariant randomValue(const Pxa::TreeItemDescription *description, QRandomGenerator &random)
{
    // The pick is reused below: 0 gives an odd value for any kind of item, and 1, 2 and the values
    // under 5 select special cases of single types.
    const int pick = random.bounded(10);
    if (pick == 0) {
        static const QVariantList odd{QVariant(), QString("abc"), QString(), -1, 1e12, -1e12,
                                      std::numeric_limits<double>::quiet_NaN(), QString(40, 'x')};
        return odd.at(random.bounded(odd.size()));
    }
    const QStringList &list = description->valueList();
    // The upper bound is exclusive, so a list of 3 entries gives -1 to 3: the indexes 0 to 2 and
    // one miss on either side.
    if (description->isEnum())
        return random.bounded(-1, list.size() + 1);
    if (!list.isEmpty()) {
        if (pick == 1)
            return QString::number(random.bounded(-5, 40));
        return list.at(random.bounded(list.size()));
    }
    switch (description->valueType()) {
    case QMetaType::Bool:
        return random.bounded(2) == 1;
    case QMetaType::Int:
    case QMetaType::Double: {
        // Limits that are practically infinite would make nearly all numbers huge, so a range of
        // -1000 to 70000 stands in for them.
        const bool bounded = description->minimum > -1e9 && description->maximum < 1e9;
        const double low = bounded ? description->minimum : -1000.0;
        const double high = bounded ? description->maximum : 70000.0;
        const double span = high - low;
        // The range is widened by an eighth at each end, so about one value in ten falls below it
        // and one in ten above. For -1000 to 70000 the span is 71000 and x runs from -9875 to
        // 78875.
        const double x = low - span / 8 + random.generateDouble() * span * 1.25;
        // Double items also get whole numbers of integer type at times, which tests the conversion
        // on writing.
        if (description->valueType() == QMetaType::Int || pick < 5)
            return qint64(std::floor(x));
        return x;
    }
    case QMetaType::QString: {
        // The length can exceed the maximum by up to three characters: a maximum of 10 gives 0 to
        // 13. The cap of 40 keeps texts short where the maximum is large.
        const int length = random.bounded(0, int(qMin(description->maximum, 40.0)) + 4);
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(pick == 2 && i == 0 ? '\x01' : "abc.v12_-"[random.bounded(9)]);
        return text;
    }
    default:
        if (description->valueType() == Pxa::floatVectorTypeId())
            return QVariant::fromValue(FloatVector(random.bounded(0, 8), 0.5f));
        return QVariant();
    }
}

// The records of items whose value their description refuses.
QStringList refusedValues(const QList<Pxa::PresetError> &errors)
{
    QList<Pxa::PresetError> refused;
    for (const Pxa::PresetError &error : errors) {
        // Records with other codes are dropped: random writes may well break rules or leave
        // recommended ranges, and this test makes no claim about those.
        if (error.code == Pxa::PresetError::RefusedValue)
            refused.append(error);
    }
    return errorTexts(refused);
}

} // namespace

// Random writes through the rules never leave an item with a value its
// description refuses, and the error list can always be built.
class TestRulesProperty : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void randomWritesKeepTheTreeValid_data();
    void randomWritesKeepTheTreeValid();
};

void TestRulesProperty::initTestCase()
{
    // Refused values are logged at debug level, thousands of them here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestRulesProperty::randomWritesKeepTheTreeValid_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Fixed seeds make a run repeatable, so the step number in a failure message leads back to the
    // same write.
    QTest::newRow("seed 1") << 1u << 2000;
    QTest::newRow("seed 2") << 2u << 2000;
    QTest::newRow("seed 20261213") << 20261213u << 2000;
}

void TestRulesProperty::randomWritesKeepTheTreeValid()
{
    QFETCH(quint32, seed);
    QFETCH(int, steps);

    DeveloperPresets presets;
    auto context = QSharedPointer<TestPresetContext>::create();
    for (int m = 0; m < 4; ++m)
        context->setMeasurementDelay(m, 1.5 * m);
    std::unique_ptr<Pxa::DPreset> preset = presets.make(6500, context);
    // A preset with several of everything that the rules relate to one another.
    const TIAddr device{"device"};
    preset->setChildCount(device, "output", 4);
    preset->setChildCount(device, "input", 2);
    preset->setChildCount(device, "xover-lock", 2);
    for (int i = 0; i < 4; ++i) {
        preset->setChildCount(TIAddr{device, "output", i}, "filter", 2);
        preset->setChildCount(TIAddr{device, "output", i}, "eq", 2);
    }
    // The preset must start without refused values, or a later one could not be blamed on the
    // write before it.
    QCOMPARE(refusedValues(preset->presetErrors()), QStringList());

    QRandomGenerator random(seed);
    // The list holds pointers into the preset's tree, which a write can invalidate, so it is only
    // used until the next setValue.
    QList<const Pxa::TreeItem *> items = valueItems(*preset);
    int refused = 0;
    for (int step = 0; step < steps; ++step) {
        const Pxa::TreeItem *target = items.at(random.bounded(items.size()));
        // The address, and the text for failure messages, are taken before the write because the
        // write may remove the target.
        const TIAddr address = TIAddr::fromTreeItem(target);
        const QVariant value = randomValue(target->description(), random);
        const QByteArray what =
            QByteArray::number(step) + ": " + address.toString().toUtf8() + " = " + value.toString().toUtf8();
        try {
            preset->setValue(address, value);
        } catch (const Pxa::IllegalItemData &) {
            ++refused;
        } catch (const Pxa::Exception &e) {
            QFAIL(qPrintable(QString::fromUtf8(what) + " threw " + QString::fromUtf8(e.what())));
        }

        QList<Pxa::PresetError> errors;
        try {
            errors = preset->presetErrors();
        } catch (const Pxa::Exception &e) {
            QFAIL(qPrintable(QString::fromUtf8(what) + ": presetErrors threw " + QString::fromUtf8(e.what())));
        }
        const QStringList left = refusedValues(errors);
        if (!left.isEmpty())
            QFAIL(qPrintable(QString::fromUtf8(what) + " left " + left.join(", ")));
        // The rules may add or remove items (locks, limiter eqs).
        items = valueItems(*preset);
    }
    // The run proves something only if both outcomes occur: at least one write was refused and at
    // least one was accepted.
    QVERIFY(refused > 0);
    QVERIFY(refused < steps);
}

HALCYRA_TEST_MAIN(TestRulesProperty)
#include "tst_rulesproperty.moc"
