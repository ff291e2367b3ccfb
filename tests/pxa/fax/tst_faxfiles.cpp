/*
 * Loads the base file and nine family files from Qt resources once, then compares the resulting
 * descriptions with the tables in faxtables.h. The checks go from the outside in: item sets and
 * names, child rules per parent, properties of single items, and finally the trees and presets
 * built from those rules. Family texts are parsed into rules, and the same rules yield the
 * expected shape of a default tree as a string. The test slots depend on the descriptions that
 * initTestCase() leaves in the members.
 */
#include <QtTest>

#include <QColor>
#include <QMap>
#include <QSet>

#include <memory>

#include "pxa/core/exception.h"
#include "faxtables.h"
#include "pxa/preset/dpreset.h"
#include "pxa/preset/routingmatrix.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "support/testmain.h"

using Pxa::PresetDescription;
using Pxa::TreeItem;
using Pxa::TreeItemDescription;

namespace {

// Qt resource path, not a directory on disk. File names are appended directly, so the trailing
// slash is needed.
const QString faxDir = QStringLiteral(":/fax/");

// One permitted child of a parent. Its place in the vector is significant, since families()
// matches rules by position.
struct Rule
{
    QString tag;
    // Also the number of copies expected in a default tree.
    int min;
    // Compared with the description only; expectedShape() does not use it.
    int max;
};

// Parses the family lines of a table: "parent: child, child (min to max), ...".
QMap<QString, QVector<Rule>> parseFamilies(const char *text)
{
    QMap<QString, QVector<Rule>> families;
    // The raw strings begin and end with a line break, and skipping empty parts drops the blank
    // pieces this leaves. Lines are not trimmed, so a table line must start in the first column.
    const QStringList lines = QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    // The anchors force the whole entry to match, so a misspelled range is not read as a bare tag.
    // Groups 2 and 3 stay empty when there is no range.
    static const QRegularExpression childRx(QStringLiteral("^([a-z0-9-]+)(?: \\((\\d+) to (\\d+)\\))?$"));
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1String(": "));
        Q_ASSERT(colon > 0);
        const QString parent = line.left(colon);
        const QString rest = line.mid(colon + 2).trimmed();
        QVector<Rule> rules;
        // The parent is still inserted with an empty rule list, so it counts as a family and is
        // checked for having no child specs.
        if (rest != QLatin1String("no children")) {
            for (const QString &part : rest.split(QLatin1String(", "))) {
                const QRegularExpressionMatch m = childRx.match(part.trimmed());
                Q_ASSERT(m.hasMatch());
                // Without a range the child occurs exactly once.
                Rule rule{m.captured(1), 1, 1};
                // Tests the text and not the number, because 0 is a valid minimum: "eq (0 to 20)"
                // captures "0" and "20".
                if (!m.captured(2).isEmpty()) {
                    rule.min = m.captured(2).toInt();
                    rule.max = m.captured(3).toInt();
                }
                rules.append(rule);
            }
        }
        // A parent listed twice would keep only its last line, and the count check in families()
        // would come up short.
        families.insert(parent, rules);
    }
    return families;
}

// Empty text has to give an empty list. QString::split() would return one empty string instead,
// which would not equal the empty value list of an item without entries.
QStringList splitList(const char *text, const QString &sep)
{
    const QString s = QString::fromUtf8(text);
    return s.isEmpty() ? QStringList() : s.split(sep);
}

// The default tree as the family tables describe it: every rule's child
// repeated its minimum number of times, written as tag(children...).
QString expectedShape(const QMap<QString, QVector<Rule>> &families, const QString &tag)
{
    QString out = tag;
    // A tag without a family yields no rules, which ends the recursion at leaf items. A parent
    // that required itself as a child would never end.
    const QVector<Rule> rules = families.value(tag);
    QStringList kids;
    for (const Rule &rule : rules)
        for (int i = 0; i < rule.min; ++i)
            kids << expectedShape(families, rule.tag);
    // Parentheses appear only around children, so a leaf and an empty container look alike.
    // virtual_matrix.fax gives configuration(device(name,input,output)).
    if (!kids.isEmpty())
        out += '(' + kids.join(',') + ')';
    return out;
}

// Writes a real tree in the notation of expectedShape(), so one string comparison covers tags,
// nesting, order and counts, though not values.
QString actualShape(const TreeItem *node)
{
    QString out = node->xmlTag();
    QStringList kids;
    for (const TreeItem *child : node->children())
        kids << actualShape(child);
    if (!kids.isEmpty())
        out += '(' + kids.join(',') + ')';
    return out;
}

// Returns a pointer into the static table, or null for a file that is not listed; the callers
// verify it before use.
const FaxTables::FileExpect *fileExpect(const QString &file)
{
    for (const auto &f : FaxTables::files)
        if (file == QLatin1String(f.file))
            return &f;
    return nullptr;
}

} // namespace

// QtTest runs initTestCase() first and skips the other slots if it fails, so they can count on
// loaded descriptions. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestFaxFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void baseFile();
    void familyFile_data();
    void familyFile();
    void families_data();
    void families();
    void leafItem_data();
    void leafItem();
    void defaultTree_data();
    void defaultTree();
    void zorDefaultTree();
    void enumerationsAndAlternatives();

private:
    // Gives null for a file that was not loaded. The map keeps ownership, so the raw pointer must
    // not be deleted.
    PresetDescription *description(const QString &file) const
    {
        return m_descriptions.value(file).get();
    }

    // Read by a separate reader, so its items are not the objects that the family descriptions
    // share.
    std::shared_ptr<PresetDescription> m_base;
    QMap<QString, std::shared_ptr<PresetDescription>> m_descriptions;
};

void TestFaxFiles::initTestCase()
{
    // The load order of the program: the base file first, then every family file.
    Pxa::PresetDescriptionReader reader;
    try {
        reader.readBaseFile(faxDir + QStringLiteral("system_base.fax"));
        for (const auto &f : FaxTables::files) {
            auto d = std::make_shared<PresetDescription>(nullptr);
            // Uses the reader that has already read the base file; the family files rely on its
            // items, and familyFile() checks that they are shared.
            reader.readFile(faxDir + QLatin1String(f.file), d.get());
            m_descriptions.insert(QLatin1String(f.file), d);
        }
        // The base file on its own, read into a description this test owns.
        m_base = std::make_shared<PresetDescription>(nullptr);
        // A fresh reader takes the base file as an ordinary file, independent of the one above.
        Pxa::PresetDescriptionReader baseReader;
        baseReader.readFile(faxDir + QStringLiteral("system_base.fax"), m_base.get());
    } catch (const Pxa::Exception &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(m_descriptions.size(), 9);
}

void TestFaxFiles::baseFile()
{
    QCOMPARE(m_base->name(), QStringLiteral("system-base"));
    QCOMPARE(m_base->rootTag(), QStringLiteral("configuration"));
    QCOMPARE(m_base->hasRoutingMatrix(), false);

    QStringList expected;
    for (const char *tag : FaxTables::baseTags)
        expected << QLatin1String(tag);
    // Guards the typed table itself, so a tag lost there is not blamed on the file.
    QCOMPARE(expected.size(), 82);
    QStringList actual = m_base->items().keys();
    // Both lists are sorted, so the set of tags is compared and not the file order.
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);

    // Leaf items only: nothing in the base file may hold children or be void.
    for (const auto &item : m_base->items()) {
        QVERIFY2(item->childSpecs().empty(), qPrintable(item->xmlTag()));
        QVERIFY2(item->valueType() != QMetaType::Void, qPrintable(item->xmlTag()));
    }
}

void TestFaxFiles::familyFile_data()
{
    QTest::addColumn<QString>("file");
    for (const auto &f : FaxTables::files)
        QTest::newRow(f.file) << QString::fromLatin1(f.file);
}

void TestFaxFiles::familyFile()
{
    QFETCH(QString, file);
    const FaxTables::FileExpect *f = fileExpect(file);
    const PresetDescription *d = description(file);
    QVERIFY(f && d);

    QCOMPARE(d->name(), QString::fromUtf8(f->configName));
    QCOMPARE(d->rootTag(), QStringLiteral("configuration"));
    QCOMPARE(d->hasRoutingMatrix(), false);
    // 82 base items plus the own ones, for example 82 + 6 = 88 for virtual_matrix.fax.
    QCOMPARE(d->items().size(), 82 + f->ownItems);

    // Every base item is shared, not redefined.
    for (const char *tag : FaxTables::baseTags)
        QCOMPARE(d->itemDescription(QLatin1String(tag)), m_descriptions.first()->itemDescription(QLatin1String(tag)));

    const auto root = d->itemDescription(QStringLiteral("configuration"));
    QVERIFY(root);
    QCOMPARE(root->name(), QString::fromUtf8(f->rootItemName));
    QCOMPARE(root->valueType(), int(QMetaType::Void));
    for (const QString &tag : splitList(f->containers, QStringLiteral(", "))) {
        const auto item = d->itemDescription(tag);
        QVERIFY2(item, qPrintable(tag));
        QCOMPARE(item->valueType(), int(QMetaType::Void));
    }
}

void TestFaxFiles::families_data()
{
    // The same rows serve both tests, one per family file.
    familyFile_data();
}

void TestFaxFiles::families()
{
    QFETCH(QString, file);
    const FaxTables::FileExpect *f = fileExpect(file);
    const PresetDescription *d = description(file);
    QVERIFY(f && d);

    const auto families = parseFamilies(f->familyText);
    // Checks the parsed text against the typed count before the rules are used.
    QCOMPARE(families.size(), f->families);

    for (auto it = families.cbegin(); it != families.cend(); ++it) {
        const auto parent = d->itemDescription(it.key());
        QVERIFY2(parent, qPrintable(it.key()));
        const auto &specs = parent->childSpecs();
        QCOMPARE(int(specs.size()), it.value().size());
        // Goes by position, so two children in swapped order fail even if their counts are right.
        for (int i = 0; i < it.value().size(); ++i) {
            const Rule &rule = it.value().at(i);
            const QString where = it.key() + '/' + rule.tag;
            QVERIFY2(specs[i].description, qPrintable(where));
            QCOMPARE(specs[i].description->xmlTag(), rule.tag);
            QCOMPARE(specs[i].minCount, rule.min);
            QCOMPARE(specs[i].maxCount, rule.max);
            // The rule points at the very description the file set knows by that tag.
            QCOMPARE(specs[i].description, d->itemDescription(rule.tag));
        }
    }

    // No other item of this file carries child rules.
    for (const auto &item : d->items()) {
        // Catches rules that the tables do not mention, for instance on auto-eq in dsp1.fax.
        if (!families.contains(item->xmlTag()))
            QVERIFY2(item->childSpecs().empty(), qPrintable(item->xmlTag()));
    }
}

void TestFaxFiles::leafItem_data()
{
    QTest::addColumn<int>("row");
    int i = 0;
    for (const auto &leaf : FaxTables::leaves) {
        // The row carries an index instead of the struct, which would need to be a registered meta
        // type. i follows the loop order and so equals the array position.
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(leaf.file, leaf.tag))) << i;
        ++i;
    }
}

void TestFaxFiles::leafItem()
{
    QFETCH(int, row);
    const FaxTables::LeafExpect &e = FaxTables::leaves[row];
    const QString file = QString::fromLatin1(e.file);
    // The base file is not in the description map and has to be picked separately.
    const PresetDescription *d = file == QLatin1String("system_base.fax") ? m_base.get() : description(file);
    QVERIFY(d);
    const auto item = d->itemDescription(QLatin1String(e.tag));
    QVERIFY(item);

    QCOMPARE(item->xmlTag(), QString::fromLatin1(e.tag));
    QCOMPARE(item->name(), QString::fromUtf8(e.name));
    const QString type = QString::fromLatin1(e.type);
    // "enum" is no meta type name, so looking it up could not give the expected -2.
    if (type == QLatin1String("enum"))
        QCOMPARE(item->valueType(), -2);
    else
        QCOMPARE(item->valueType(), QMetaType::type(e.type));
    QCOMPARE(item->minimum, e.min);
    QCOMPARE(item->maximum, e.max);
    QCOMPARE(item->unit(), QString::fromUtf8(e.unit));
    QCOMPARE(item->transformFactor(), e.factor);
    QCOMPARE(item->transformOffset(), e.offset);
    QCOMPARE(item->valueList(), splitList(e.values, QStringLiteral("|")));

    QHash<QString, int> alts;
    for (const QString &pair : splitList(e.alts, QStringLiteral("|"))) {
        const QStringList kv = pair.split('=');
        alts.insert(kv.at(0), kv.at(1).toInt());
    }
    // "false=0|true=1" becomes two pairs. A row with no alternatives demands an empty hash, so
    // unexpected extras fail as well.
    QCOMPARE(item->altValues(), alts);

    const QVariant def = item->defaultValue();
    if (type == QLatin1String("enum")) {
        QVERIFY(e.defaultText);
        QCOMPARE(def.toInt(), item->valueList().indexOf(QString::fromUtf8(e.defaultText)));
        // indexOf() gives -1 for a text not in the list, and a default of -1 would then pass the
        // comparison above.
        QVERIFY(def.toInt() >= 0);
    } else if (type == QLatin1String("int") || type == QLatin1String("double")) {
        QVERIFY(def.isValid());
        // Both types are compared as double. A missing default counts as 0 but must still be a
        // valid variant.
        QCOMPARE(def.toDouble(), e.defaultText ? QByteArray(e.defaultText).toDouble() : 0.0);
    } else if (type == QLatin1String("bool")) {
        QCOMPARE(def.userType(), int(QMetaType::Bool));
        QCOMPARE(def.toBool(), e.defaultText && qstrcmp(e.defaultText, "true") == 0);
    } else if (type == QLatin1String("QString")) {
        QCOMPARE(def.userType(), int(QMetaType::QString));
        QCOMPARE(def.toString(), QString::fromUtf8(e.defaultText ? e.defaultText : ""));
    } else if (type == QLatin1String("FloatVector")) {
        QCOMPARE(def.userType(), QMetaType::type("FloatVector"));
        QVERIFY(def.value<FloatVector>().isEmpty());
    } else if (type == QLatin1String("QColor")) {
        QCOMPARE(def.userType(), int(QMetaType::QColor));
    } else {
        // A new type in the table has to get its own branch, or its default would go unchecked.
        QFAIL("type not covered by the test");
    }
    // A default must pass the item's own validation. QColor is exempt; only its type is checked.
    QVERIFY2(item->isValidValue(def) || type == QLatin1String("QColor"), qPrintable(item->xmlTag()));
}

void TestFaxFiles::defaultTree_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pti");
    for (const auto &f : FaxTables::files) {
        // A file with several ids is tested once for each, so rq.fax gives the rows 250, 251 and
        // 360.
        for (const QString &pti : splitList(f.ptis, QStringLiteral(", ")))
            QTest::newRow(qPrintable(pti)) << QString::fromLatin1(f.file) << pti.toInt();
    }
}

void TestFaxFiles::defaultTree()
{
    QFETCH(QString, file);
    const FaxTables::FileExpect *f = fileExpect(file);
    PresetDescription *d = description(file);
    QVERIFY(f && d);

    const auto rootDescription = d->itemDescription(d->rootTag());
    QVERIFY(rootDescription);
    std::unique_ptr<TreeItem> root;
    try {
        // The constructor may throw, and catching here turns that into a readable failure of this
        // row.
        root.reset(new TreeItem(rootDescription, true));
    } catch (const Pxa::Exception &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(actualShape(root.get()), expectedShape(parseFamilies(f->familyText), QStringLiteral("configuration")));
    QCOMPARE(root->childCount(QStringLiteral("device")), 1);

    // Every node starts with a value its own description accepts.
    std::function<void(const TreeItem *)> check = [&](const TreeItem *node) {
        // A failing QVERIFY2 returns from the lambda only, so the walk goes on with the remaining
        // siblings.
        if (node->description()->valueType() != QMetaType::QColor)
            QVERIFY2(node->hasValidValue(), qPrintable(node->xmlTag()));
        for (const TreeItem *child : node->children())
            check(child);
    };
    check(root.get());

    // The same tree as a preset of that type, with its matrix sized to the device.
    QFETCH(int, pti);
    Pxa::DPreset preset(d);
    preset.setPresetTypeId(pti);
    QCOMPARE(actualShape(preset.root()), actualShape(root.get()));
    const TreeItem *device = preset.deviceItem();
    QCOMPARE(preset.routingMatrix()->inputCount(), device->childCount(QStringLiteral("input")));
    // Without inputs the matrix is expected to be 0 by 0, as for dsp_amp_global.fax, whose inputs
    // start at 0.
    QCOMPARE(preset.routingMatrix()->outputCount(),
             preset.routingMatrix()->inputCount() > 0 ? device->childCount(QStringLiteral("output")) : 0);
    // No shipped family carries a routing matrix, so matrix addresses never exist.
    QVERIFY(!preset.exists(Pxa::RoutingMatrix::entryAddress(0, 0)));
    QVERIFY(preset.itemGroups().isEmpty());
    // dsp_user.fax and virtual_matrix.fax have no samplerate. For the others the default 48000 is
    // entry 1 of the list.
    if (device->hasChild(QStringLiteral("samplerate"))) {
        const TreeItem *rate = device->child(QStringLiteral("samplerate"));
        QCOMPARE(rate->description()->binaryValueFromVariant(rate->value()), 1);
    }
}

// The counts are typed by hand, so this check does not depend on parseFamilies() or
// expectedShape().
void TestFaxFiles::zorDefaultTree()
{
    const PresetDescription *d = description(QStringLiteral("dsp.fax"));
    TreeItem root(d->itemDescription(QStringLiteral("configuration")), true);
    const TreeItem *device = root.child(QStringLiteral("device"));
    QCOMPARE(device->childCount(QStringLiteral("input")), 1);
    QCOMPARE(device->childCount(QStringLiteral("output")), 1);
    QCOMPARE(device->childCount(QStringLiteral("powerlimiter")), 1);
    QCOMPARE(device->childCount(QStringLiteral("hardwareoutput")), 1);
    // The range is 0 to 5, and a default tree takes the minimum.
    QCOMPARE(device->childCount(QStringLiteral("xover-lock")), 0);
    QCOMPARE(device->childCount(QStringLiteral("stereo-link")), 0);
    // Only the beginning is compared, so the stored name may carry more text after it.
    QVERIFY(device->childValue(QStringLiteral("name")).toString().startsWith(QLatin1String("NoName")));

    const TreeItem *output = device->child(QStringLiteral("output"));
    QCOMPARE(output->childCount(QStringLiteral("band-peaklimiter")), 2);
    QCOMPARE(output->childCount(QStringLiteral("band-rmslimiter")), 2);
    QCOMPARE(output->childCount(QStringLiteral("eq")), 0);
    QCOMPARE(output->childCount(QStringLiteral("filter")), 0);
    QCOMPARE(output->childCount(QStringLiteral("active")), 0);
    // Index 1 is the second of the two limiters, showing that later copies get their children too.
    QCOMPARE(output->child(QStringLiteral("band-peaklimiter"), 1)->childCount(QStringLiteral("eq")), 1);

    // Samplerate 48000 is entry 1 of its list; that index is its binary form.
    const TreeItem *samplerate = device->child(QStringLiteral("samplerate"));
    QCOMPARE(samplerate->description()->binaryValueFromVariant(samplerate->value()), 1);

    // Gain of an input: 0 dB in tenths above -80 dB.
    const TreeItem *gain = device->child(QStringLiteral("input"))->child(QStringLiteral("gain"));
    QCOMPARE(gain->description()->binaryValueFromVariant(gain->value()), 800);

    // Nodes below the device: two FIR crossover frequencies at 1000 Hz, binary 2000.
    const TreeItem *xfir = output->child(QStringLiteral("crossover-fir"));
    QCOMPARE(xfir->childCount(QStringLiteral("frequency")), 2);
    const TreeItem *freq = xfir->child(QStringLiteral("frequency"), 1);
    QCOMPARE(freq->description()->binaryValueFromVariant(freq->value()), 2000);
}

void TestFaxFiles::enumerationsAndAlternatives()
{
    const PresetDescription *d = description(QStringLiteral("dsp.fax"));
    const auto eqtype = d->itemDescription(QStringLiteral("eqtype"));
    QCOMPARE(eqtype->valueList().size(), 11);
    QCOMPARE(eqtype->defaultValue().toInt(), 4);
    QCOMPARE(eqtype->valueList().at(4), QStringLiteral("Bell"));

    const auto windowing = d->itemDescription(QStringLiteral("ir-windowing"));
    // "false" and "true" are not list entries and are found through the alternatives, while
    // "Manual" below is entry 2 of the list itself.
    QCOMPARE(windowing->indexOfValue(QStringLiteral("false")), 0);
    QCOMPARE(windowing->indexOfValue(QStringLiteral("true")), 1);
    QCOMPARE(windowing->indexOfValue(QStringLiteral("Manual")), 2);

    // Alternative texts are accepted on the way in but are not list members.
    const auto samplerate = d->itemDescription(QStringLiteral("samplerate"));
    // The value is passed as text and still yields its list position; the next line goes the other
    // way, from position 5 to the last entry.
    QCOMPARE(samplerate->binaryValueFromVariant(QStringLiteral("96000")), 3);
    QCOMPARE(samplerate->variantFromBinaryValue(5).toString(), QStringLiteral("192000"));
    QVERIFY(!samplerate->isValidValue(QStringLiteral("22050")));

    const auto threshold = description(QStringLiteral("rq.fax"))->itemDescription(QStringLiteral("pilot-threshold"));
    // The factor -1 turns the sign round: -10 * -1 + 0 = 10. Going back, 50 gives -50, the lower
    // limit of the item.
    QCOMPARE(threshold->binaryValueFromVariant(-10), 10);
    QCOMPARE(threshold->variantFromBinaryValue(50).toDouble(), -50.0);
}

HALCYRA_TEST_MAIN(TestFaxFiles)
#include "tst_faxfiles.moc"
