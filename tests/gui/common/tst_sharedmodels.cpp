/*
 * Checks an extra-row proxy, an input source list, a status column added to a device table, and
 * the mime data of a logical channel. The proxies run over small source models whose cell values
 * are computed from row and column, so a value read through the proxy tells which source cell it
 * came from. A QAbstractItemModelTester is attached to each model under test and fails the test
 * when index or signal rules are broken. The status tests depend on initTestCase(): it installs
 * the icon provider in GlobalStyleParams, and the icons are compared by cache key with those
 * fetched from there.
 */
#include <QAbstractItemModelTester>
#include <QPainter>
#include <QPixmap>
#include <QStringListModel>
#include <QtTest/QtTest>

#include <memory>

#include "common/models/abstractextrarowproxymodel.h"
#include "common/models/devicestatusmodel.h"
#include "common/models/inputselectormodel.h"
#include "common/models/logicalchannelmimedata.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "support/presetfixture.h"
#include "support/widgettestmain.h"

namespace {

// An "All Areas" row above the areas of a list.
class AllAreasModel : public PxaGui::AbstractExtraRowProxyModel
{
public:
    AllAreasModel(QAbstractItemModel *source, int extraRows) : AbstractExtraRowProxyModel(source, extraRows) {}

protected:
    QVariant extraRowData(const QModelIndex &index, int role) const override
    {
        // The row number in the text shows which index the proxy passed on; with two extra rows
        // the texts end in 0 and 1. Other roles stay invalid, so an extra row has text only.
        if (role == Qt::DisplayRole)
            return QStringLiteral("All Areas %1").arg(index.row());
        return QVariant();
    }
};

// Draws each icon as a swatch and remembers what it was asked for.
class SwatchIconProvider : public GlobalStyleParams::IconProvider
{
public:
    QStringList asked;

    QIcon icon(const QString &name, bool forTable, const QString &) override
    {
        // The suffix keeps table requests apart from plain ones, so statusIconsAreTheTableIcons()
        // can tell which kind was asked for.
        asked.append(name + (forTable ? QStringLiteral(" (table)") : QString()));
        QPixmap pixmap(8, 8);
        // The modulo keeps the hue within 0 to 359, the range fromHsv() accepts.
        pixmap.fill(QColor::fromHsv(int(qHash(name) % 360), 200, 200));
        return QIcon(pixmap);
    }
    QIcon speakerIcon() override { return QIcon(); }
    QIcon numberIcon(int, bool) override { return QIcon(); }
};

// Hands out exactly the warnings a test puts into problems, in that order, so a test controls what
// the status column has to rank.
class CheckedObject : public Pxl::DeviceObject
{
public:
    QList<Warning> problems;
    QList<Warning> warnings() const override { return problems; }
};

// Four columns of device rows; a row without an object stands for another kind of object.
class TestDevicesModel : public Pxl::DevicesModel
{
public:
    QList<Pxl::DeviceObject *> objects;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A table has no children below its cells, so a valid parent must give 0 rows and 0
        // columns; the model tester checks this.
        return parent.isValid() ? 0 : objects.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
        // Encodes the cell as a number: row 1, column 0 gives 10 and row 1, column 3 gives 13.
        // statusColumnReadsAsTheDevice() uses this to see which source column answered.
        if (role == Qt::UserRole + 3)
            return index.row() * 10 + index.column();
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    // value() returns a null pointer for a row outside the list, so neither a null entry nor a row
    // past the end is dereferenced here.
    Pxl::DeviceObject *deviceObjectAt(int row) const override { return objects.value(row); }
    QString tableName() const override { return QStringLiteral("device"); }
    QStringList columns() const override { return {}; }

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &) override { return nullptr; }
};

// Copies of one QIcon share their cache key while separately built icons differ, even with equal
// pixels. Equal keys therefore mean that both sides got the same icon from the cache.
qint64 iconKey(const QVariant &v)
{
    return qvariant_cast<QIcon>(v).cacheKey();
}

class TestSharedModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extraRowsSitAboveTheSource();
    void extraRowProxyShiftsSourceChanges();
    void inputSelectorNamesTheSources();
    void inputSelectorResetsOnlyForNewSources();
    void statusColumnShowsTheWorstProblem_data();
    void statusColumnShowsTheWorstProblem();
    void statusColumnReadsAsTheDevice();
    void statusIconsAreTheTableIcons();
    void logicalChannelKeepsItsOwnPreset();

private:
    // Kept beside the pointer given to setStyle(), so a test can read the list of requested names
    // later.
    SwatchIconProvider *m_icons = nullptr;
};

} // namespace

void TestSharedModels::initTestCase()
{
    m_icons = new SwatchIconProvider;
    // Qt Test runs this once before the test functions, so the provider is in place before the
    // first status icon is requested.
    GlobalStyleParams::setStyle(QString(), QString(), m_icons);
}

void TestSharedModels::extraRowsSitAboveTheSource()
{
    QStringListModel source({QStringLiteral("Stalls"), QStringLiteral("Balcony"), QStringLiteral("Gallery")});
    // With two extra rows, proxy row = source row + 2: source row 1 is proxy row 3, and source row
    // 2 is proxy row 4.
    AllAreasModel model(&source, 2);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 1);
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown.append(model.index(r, 0).data().toString());
    QCOMPARE(shown, (QStringList{"All Areas 0", "All Areas 1", "Stalls", "Balcony", "Gallery"}));

    // An extra row has no counterpart in the source, so it must map to an invalid index and not to
    // a row with a negative number.
    QVERIFY(!model.mapToSource(model.index(1, 0)).isValid());
    QCOMPARE(model.mapToSource(model.index(3, 0)), source.index(1, 0));
    QCOMPARE(model.mapFromSource(source.index(2, 0)), model.index(4, 0));
    // The invalid index is the root, not a row; shifting it by two would turn it into a cell.
    QVERIFY(!model.mapFromSource(QModelIndex()).isValid());
    QVERIFY(!model.parent(model.index(3, 0)).isValid());
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
}

void TestSharedModels::extraRowProxyShiftsSourceChanges()
{
    QStringListModel source({QStringLiteral("Stalls"), QStringLiteral("Balcony"), QStringLiteral("Gallery")});
    AllAreasModel model(&source, 2);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    QVERIFY(source.insertRows(0, 1));
    QCOMPARE(inserted.size(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. Source row 0 has to be
    // announced as proxy row 0 + 2 = 2.
    QCOMPARE(inserted.first().at(1).toInt(), 2);
    QCOMPARE(inserted.first().at(2).toInt(), 2);
    QCOMPARE(model.rowCount(), 6);

    QVERIFY(source.setData(source.index(0, 0), QStringLiteral("Pit")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(2, 0));
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("Pit"));

    // The source now holds Pit, Stalls, Balcony and Gallery. Removing two rows from row 2 takes
    // the last two, which the proxy must report as rows 4 to 5, leaving 2 + 2 rows.
    QVERIFY(source.removeRows(2, 2));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 4);
    QCOMPARE(removed.first().at(2).toInt(), 5);
    QCOMPARE(model.rowCount(), 4);

    // Replacing the whole list resets the source; the proxy has to pass that on as one reset and
    // still show its two extra rows above the single new one.
    source.setStringList({QStringLiteral("Foyer")});
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("Foyer"));
}

void TestSharedModels::inputSelectorNamesTheSources()
{
    Pxl::InputSelectorModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Each byte is one source, so six bytes give six rows. The bytes 07 and ff have no name and
    // show "?", yet keep their number under Qt::UserRole; ff must arrive as 255, not as a negative
    // char.
    model.setInputSources(QByteArray::fromHex("0001020307ff"));

    QCOMPARE(model.rowCount(), 6);
    QStringList names;
    QList<int> values;
    for (int r = 0; r < model.rowCount(); ++r) {
        names.append(model.index(r, 0).data(Qt::DisplayRole).toString());
        values.append(model.index(r, 0).data(Qt::UserRole).toInt());
    }
    QCOMPARE(names, (QStringList{"Off", "Analog", "AES", "Dante", "?", "?"}));
    QCOMPARE(values, (QList<int>{0, 1, 2, 3, 7, 255}));
    QVERIFY(!model.index(1, 0).data(Qt::ToolTipRole).isValid());
}

void TestSharedModels::inputSelectorResetsOnlyForNewSources()
{
    Pxl::InputSelectorModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setInputSources(QByteArray::fromHex("0102"));
    QCOMPARE(reset.size(), 1);
    // The same bytes again must not reset the model, since a reset makes attached views drop their
    // selection and current index.
    model.setInputSources(QByteArray::fromHex("0102"));
    QCOMPARE(reset.size(), 1);
    model.setInputSources(QByteArray::fromHex("0103"));
    QCOMPARE(reset.size(), 2);
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Dante"));
}

void TestSharedModels::statusColumnShowsTheWorstProblem_data()
{
    // The highest severity wins wherever it stands in the list: 2 gives the block icon and 1 the
    // warning icon. Severity 0 alone shows nothing, although statusIcon(0) does have an icon. An
    // empty icon name means that a null icon is expected.
    QTest::addColumn<QList<int>>("severities");
    QTest::addColumn<QString>("icon");

    QTest::newRow("a warning and a blocker") << QList<int>{1, 2} << QStringLiteral("block32");
    QTest::newRow("blocker first") << QList<int>{2, 1, 0} << QStringLiteral("block32");
    QTest::newRow("warnings only") << QList<int>{1, 0} << QStringLiteral("warning32");
    QTest::newRow("notes only") << QList<int>{0, 0} << QString();
    QTest::newRow("no problems") << QList<int>{} << QString();
}

void TestSharedModels::statusColumnShowsTheWorstProblem()
{
    QFETCH(QList<int>, severities);
    QFETCH(QString, icon);

    CheckedObject object;
    for (int s : severities)
        object.problems.append({s, QStringLiteral("problem %1").arg(s)});
    TestDevicesModel devices;
    // The list is filled before the proxy is built because assigning it emits no model signals; a
    // later change would go unnoticed by the proxy and the tester.
    devices.objects = {&object};
    Pxl::DeviceStatusModel model(&devices);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The source has columns 0 to 3, so the added status column is column 4.
    const QVariant decoration = model.index(0, 4).data(Qt::DecorationRole);
    if (icon.isEmpty()) {
        QVERIFY(qvariant_cast<QIcon>(decoration).isNull());
    } else {
        QCOMPARE(iconKey(decoration), GlobalStyleParams::instance()->icon(icon, true).cacheKey());
    }
}

void TestSharedModels::statusColumnReadsAsTheDevice()
{
    CheckedObject object;
    object.problems = {{2, QStringLiteral("overloaded rigging")}};
    TestDevicesModel devices;
    // Row 0 has an object with a blocker and row 1 has none, so both cases of the status column
    // are covered.
    devices.objects = {&object, nullptr};
    Pxl::DeviceStatusModel model(&devices);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.rowCount(), 2);
    // The status cell is enabled only, neither selectable nor editable, while the device columns
    // keep the flags of their source.
    QCOMPARE(model.flags(model.index(0, 4)), Qt::ItemFlags(Qt::ItemIsEnabled));
    QCOMPARE(model.flags(model.index(0, 2)), devices.flags(devices.index(0, 2)));
    QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("r1c3"));
    QVERIFY(!model.index(1, 4).data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(1, 4).data(Qt::DecorationRole).isValid());
    // Roles other than text and decoration are answered by column 0 of the same row: 1 * 10 + 0 =
    // 10.
    QCOMPARE(model.index(1, 4).data(Qt::UserRole + 3).toInt(), 10);
    QVERIFY(!model.mapToSource(model.index(0, 4)).isValid());
    QCOMPARE(model.mapToSource(model.index(1, 2)), devices.index(1, 2));
}

void TestSharedModels::statusIconsAreTheTableIcons()
{
    QCOMPARE(Pxl::statusIcon(0).cacheKey(), GlobalStyleParams::instance()->icon("check32", true).cacheKey());
    QCOMPARE(Pxl::statusIcon(1).cacheKey(), GlobalStyleParams::instance()->icon("warning32", true).cacheKey());
    QCOMPARE(Pxl::statusIcon(2).cacheKey(), GlobalStyleParams::instance()->icon("block32", true).cacheKey());
    // Severities outside 0 to 2 give a null icon on both sides of the range.
    QVERIFY(Pxl::statusIcon(3).isNull());
    QVERIFY(Pxl::statusIcon(-1).isNull());
    // The list grows over the whole run and a cached icon is not asked for again, so the check is
    // that the request was made at some time, not in this test.
    QVERIFY(m_icons->asked.contains(QStringLiteral("block32 (table)")));
}

void TestSharedModels::logicalChannelKeepsItsOwnPreset()
{
    Pxa::PresetDescription description;
    buildPresetSchema(description);
    // The preset takes the address of the description, which is therefore declared first and
    // destroyed last.
    Pxa::DPreset preset(&description);
    const Pxa::TIAddr channel{"device", "output", 2};
    const Pxa::TIAddr gain = channel.child(QStringLiteral("gain"));
    QVERIFY(preset.setValue(gain, -6.0));

    Pxl::LogicalChannelMimeData data(preset, channel);
    // Changing the original after the mime data was made shows that the data holds a copy: it must
    // still answer -6 while the original has 3.
    QVERIFY(preset.setValue(gain, 3.0));

    QVERIFY(data.preset() != &preset);
    QCOMPARE(data.preset()->value(gain).toDouble(), -6.0);
    QCOMPARE(data.channelAddress(), channel);
    // No MIME format is offered, so the preset is reached through preset() and channelAddress()
    // and not through encoded bytes.
    QVERIFY(data.formats().isEmpty());
}

// Q_OBJECT is used in a .cpp file here, so the .moc file has to be included after the class
// declaration.
HALCYRA_WIDGET_TEST_MAIN(TestSharedModels)
#include "tst_sharedmodels.moc"
