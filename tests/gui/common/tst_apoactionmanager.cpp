// Checkable actions bound to boolean keys of a persistent object, in step
// both ways without writing a key twice.
#include <QAction>
#include <QSignalSpy>
#include <QSqlField>
#include <QtTest>

#include "common/models/apoactionmanager.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "support/widgettestmain.h"

namespace {

// A persistent object whose row lives in memory only.
class ActionRow : public Pxl::AbstractPersistentObject
{
    Q_OBJECT
public:
    explicit ActionRow(const QSqlRecord &row) : AbstractPersistentObject(nullptr, row) {}

protected:
    void remove() override {}
    void save() override {}
    QSqlRecord load(const QString &) override { return QSqlRecord(); }
    QStringList dependentKeys(const QString &) override { return {}; }
};

QSqlRecord actionRowRecord()
{
    QSqlRecord row;
    row.append(QSqlField(QStringLiteral("id"), QVariant::Int));
    row.append(QSqlField(QStringLiteral("is_mute"), QVariant::Int));
    row.append(QSqlField(QStringLiteral("is_solo"), QVariant::Int));
    row.setValue(0, 5);
    row.setValue(1, 1);
    row.setValue(2, 0);
    return row;
}

} // namespace

class TestAPOActionManager : public QObject
{
    Q_OBJECT

private slots:
    void actionsFollowTheirKeysBothWays()
    {
        ActionRow row(actionRowRecord());
        auto *manager = new Pxl::APOActionManager(&row);
        QSignalSpy changes(&row, &Pxl::AbstractPersistentObject::somethingChanged);
        manager->addAction(QStringLiteral("is_mute"), QStringLiteral("Mute in Simulation"));
        manager->addAction(QStringLiteral("is_solo"), QStringLiteral("Solo in Simulation"));
        QCOMPARE(manager->actions().size(), 2);
        QAction *mute = manager->actions()[0];
        QAction *solo = manager->actions()[1];
        QVERIFY(mute->isCheckable());
        QVERIFY(mute->isChecked());
        QVERIFY(!solo->isChecked());
        // Making the actions writes nothing.
        QCOMPARE(changes.count(), 0);

        // A change of the key elsewhere moves the action and is not written
        // again through it.
        row.setValue(QStringLiteral("is_mute"), false);
        QVERIFY(!mute->isChecked());
        QCOMPARE(changes.count(), 1);

        // Toggling the action writes its key once.
        changes.clear();
        solo->toggle();
        QCOMPARE(row.value(QStringLiteral("is_solo")).toBool(), true);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toString(), QStringLiteral("is_solo"));
        QVERIFY(solo->isChecked());
        QCOMPARE(mute->parent(), manager);
        QCOMPARE(manager->parent(), &row);
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestAPOActionManager)
#include "tst_apoactionmanager.moc"
