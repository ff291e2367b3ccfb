#pragma once

// Small persistent objects over small tables, for the tests of the persistent
// objects, their models and the filter proxies:
// - items (table "item") with a dependent row under the table key "detail",
//   a computed key "calc.doubled" (twice pos_x) that depends on pos_x, and
//   switches that make their statements fail;
// - listener objects (table "listener_object") whose averages hold their
//   members in the many-to-many relation "members" over
//   "listener_object_average".
// The rig opens a scenario database manager over a fresh file with these tables.

#include <QElapsedTimer>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

#include "pxa/core/exception.h"
#include "pxl/db/dbstatements.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariolistenermodel.h"
#include "pxl/scenario/scenariopresetsmodel.h"

namespace PersistentRig {

class Item : public Pxl::AbstractPersistentObject
{
    Q_OBJECT
public:
    using AbstractPersistentObject::AbstractPersistentObject;

    QMap<QString, int> loads;
    int saves = 0;
    int failedSaves = 0;
    int removedCalls = 0;
    QStringList afterSet;
    QVector<qint64> savedAtMs;
    bool failSave = false;
    bool failRemove = false;
    QElapsedTimer *clock = nullptr;

protected:
    QSqlRecord load(const QString &table) override
    {
        ++loads[table];
        const int own = record(QString()).value(0).toInt();
        if (table.isEmpty())
            return Pxl::selectRecordById(database(), QStringLiteral("item"),
                                         {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("pos_x"),
                                          QStringLiteral("ref_id")},
                                         own);
        if (table == QLatin1String("detail"))
            return Pxl::selectRecordById(database(), QStringLiteral("item_detail"),
                                         {QStringLiteral("item_id"), QStringLiteral("level")}, own);
        return QSqlRecord();
    }
    void save() override
    {
        if (failSave) {
            ++failedSaves;
            throw Pxa::DbTransactionFailed(QStringLiteral("refused to save item %1").arg(id()));
        }
        ++saves;
        if (clock)
            savedAtMs.append(clock->elapsed());
        Pxl::updateRecordById(database(), QStringLiteral("item"), record(QString()));
        const QSqlRecord &detail = record(QStringLiteral("detail"));
        if (detail.contains(QStringLiteral("level"))) {
            QSqlQuery query(database());
            query.prepare(QStringLiteral("INSERT OR REPLACE INTO item_detail(item_id, level) VALUES (?, ?);"));
            query.addBindValue(id());
            query.addBindValue(detail.value(QStringLiteral("level")));
            Pxl::execQueryOrThrow(query);
        }
    }
    void remove() override
    {
        if (failRemove)
            throw Pxa::DbTransactionFailed(QStringLiteral("refused to remove item %1").arg(id()));
        QSqlQuery query(database());
        query.prepare(QStringLiteral("DELETE FROM item WHERE id=?;"));
        query.addBindValue(id());
        Pxl::execQueryOrThrow(query);
    }
    QStringList dependentKeys(const QString &key) override
    {
        return key == QLatin1String("pos_x") ? QStringList{QStringLiteral("calc.doubled")} : QStringList();
    }
    void adjustValue(const QString &key, QVariant &value) override
    {
        if (key == QLatin1String("pos_x") && value.toDouble() < 0.01)
            value = 0.01;
    }
    void afterValueSet(const QString &key, const QVariant &) override { afterSet.append(key); }
    void afterRemoved() override { ++removedCalls; }
    QVariant calcValue(const QString &name) override
    {
        return name == QLatin1String("doubled") ? QVariant(value(QStringLiteral("pos_x")).toDouble() * 2.0)
                                                : QVariant();
    }
    QSet<QString> setCalcValue(const QString &name, const QVariant &v) override
    {
        if (name != QLatin1String("doubled"))
            return {};
        return setStoredValue(QStringLiteral("pos_x"), v.toDouble() / 2.0);
    }
};

class ItemsModel : public Pxl::AbstractPersistentObjectsModel
{
    Q_OBJECT
public:
    using AbstractPersistentObjectsModel::AbstractPersistentObjectsModel;
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 4; }
    QString tableName() const override { return QStringLiteral("item"); }
    QStringList columns() const override
    {
        return {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("pos_x"), QStringLiteral("ref_id")};
    }
    Item *itemAt(int row) const { return static_cast<Item *>(objectAt(row)); }

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override { return new Item(this, row); }
};

// A listener object; averages keep their members in the relation "members".
class Listener : public Pxl::AbstractPersistentObject
{
    Q_OBJECT
public:
    using AbstractPersistentObject::AbstractPersistentObject;
    int relationQueries = 0;

protected:
    QSqlRecord load(const QString &table) override
    {
        if (!table.isEmpty())
            return QSqlRecord();
        return Pxl::selectRecordById(database(), QStringLiteral("listener_object"),
                                     {QStringLiteral("id"), QStringLiteral("object_type"), QStringLiteral("name")},
                                     record(QString()).value(0).toInt());
    }
    QSqlQuery m2mQuery(const QString &relation) override
    {
        QSqlQuery query(database());
        if (relation != QLatin1String("members"))
            return query;
        ++relationQueries;
        query.prepare(QStringLiteral(
            "SELECT member_id, weight FROM listener_object_average WHERE average_id=? ORDER BY member_id;"));
        query.addBindValue(id());
        query.exec();
        return query;
    }
    QStringList m2mColumns(const QString &relation) override
    {
        return relation == QLatin1String("members") ? QStringList{QStringLiteral("member_id"), QStringLiteral("weight")}
                                                    : QStringList();
    }
    QStringList dependentKeys(const QString &key) override
    {
        return key == QLatin1String("m2m.members") ? QStringList{QStringLiteral("calc.member_count")}
                                                   : QStringList();
    }
    QVariant calcValue(const QString &name) override
    {
        return name == QLatin1String("member_count") ? QVariant(m2mIds(QStringLiteral("members")).size())
                                                     : QVariant();
    }
    void save() override
    {
        Pxl::updateRecordById(database(), QStringLiteral("listener_object"), record(QString()));
        QSqlQuery query(database());
        query.prepare(QStringLiteral("DELETE FROM listener_object_average WHERE average_id=?;"));
        query.addBindValue(id());
        Pxl::execQueryOrThrow(query);
        for (const QSqlRecord &member : m2mRecords(QStringLiteral("members"))) {
            query.prepare(
                QStringLiteral("INSERT INTO listener_object_average(average_id, member_id, weight) VALUES (?, ?, ?);"));
            query.addBindValue(id());
            query.addBindValue(member.value(0));
            const QVariant weight = member.value(QStringLiteral("weight"));
            query.addBindValue(weight.isValid() && !weight.isNull() ? weight.toDouble() : 1.0);
            Pxl::execQueryOrThrow(query);
        }
    }
    void remove() override
    {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("DELETE FROM listener_object_average WHERE average_id=?;"));
        query.addBindValue(id());
        Pxl::execQueryOrThrow(query);
        query.prepare(QStringLiteral("DELETE FROM listener_object WHERE id=?;"));
        query.addBindValue(id());
        Pxl::execQueryOrThrow(query);
    }
};

// Listener objects; type 2 counts as an audience area here.
class ListenersModel : public Pxl::ScenarioListenerModel
{
    Q_OBJECT
public:
    using ScenarioListenerModel::ScenarioListenerModel;
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    QString tableName() const override { return QStringLiteral("listener_object"); }
    QStringList columns() const override
    {
        // The object type is column 1, as the scenario's listener model reads it.
        return {QStringLiteral("id"), QStringLiteral("object_type"), QStringLiteral("name")};
    }
    int listenerAreaCount() override
    {
        int n = 0;
        for (int row = 0; row < rowCount(); ++row)
            n += isListenerArea(objectAt(row)) ? 1 : 0;
        return n;
    }
    bool areListenerAreasValid() override { return areasValid; }
    bool isListenerArea(Pxl::AbstractPersistentObject *object) override
    {
        return object && object->valueAt(1).toInt() == 2;
    }
    bool areasValid = true;

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override { return new Listener(this, row); }
};

// Devices as the base device object reads them.
class Devices : public Pxl::DevicesModel
{
    Q_OBJECT
public:
    using DevicesModel::DevicesModel;
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 4; }
    QString tableName() const override { return QStringLiteral("device"); }
    QStringList columns() const override
    {
        return {QStringLiteral("id"), QStringLiteral("category"), QStringLiteral("name"), QStringLiteral("dsp_id")};
    }

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override
    {
        return new Pxl::DeviceObject(this, row);
    }
};

class Preset : public Pxl::AbstractPersistentObject
{
    Q_OBJECT
public:
    using AbstractPersistentObject::AbstractPersistentObject;

protected:
    QSqlRecord load(const QString &) override { return QSqlRecord(); }
    void save() override { Pxl::updateRecordById(database(), QStringLiteral("preset"), record(QString())); }
    void remove() override {}
    QStringList dependentKeys(const QString &) override { return {}; }
};

// Presets whose extra search names are given per id.
class Presets : public Pxl::ScenarioPresetsModel
{
    Q_OBJECT
public:
    using ScenarioPresetsModel::ScenarioPresetsModel;
    QMap<int, QStringList> extraNames;
    bool virtualMatrixValid = true;
    bool presetsValid = true;
    int virtualMatrixUpdates = 0;

    int columnCount(const QModelIndex & = QModelIndex()) const override { return 2; }
    QString tableName() const override { return QStringLiteral("preset"); }
    QStringList columns() const override { return {QStringLiteral("id"), QStringLiteral("name")}; }
    void updateVirtualMatrixPreset() override { ++virtualMatrixUpdates; }
    bool isVirtualMatrixPresetValid() override { return virtualMatrixValid; }
    bool arePresetsValid() override { return presetsValid; }
    QStringList searchNames(Pxl::AbstractPersistentObject *preset) override { return extraNames.value(preset->id()); }

protected:
    Pxl::AbstractPersistentObject *createObject(const QSqlRecord &row) override { return new Preset(this, row); }
};

inline bool runAll(QSqlDatabase db, const QStringList &statements, QString *error = nullptr)
{
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            if (error)
                *error = statement + QStringLiteral(" -> ") + query.lastError().text();
            return false;
        }
    }
    return true;
}

// A manager over a fresh file holding the small tables above.
class Rig
{
public:
    Rig()
    {
        static int serial = 0;
        manager.reset(new Pxl::ScenarioDbManager(QStringLiteral("persistent_rig_%1").arg(serial++), nullptr, nullptr,
                                                 nullptr));
        QSqlDatabase db = manager->database();
        db.setDatabaseName(folder.filePath(QStringLiteral("objects.db")));
        db.open();
        ok = runAll(db,
                    {QStringLiteral("PRAGMA foreign_keys=ON;"),
                     QStringLiteral("CREATE TABLE item_ref (id INTEGER PRIMARY KEY);"),
                     QStringLiteral("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL, pos_x REAL, "
                                    "ref_id INTEGER REFERENCES item_ref(id) DEFERRABLE INITIALLY DEFERRED);"),
                     QStringLiteral("CREATE TABLE item_detail (item_id INTEGER PRIMARY KEY, level REAL);"),
                     QStringLiteral("CREATE TABLE item_use (item_id INTEGER REFERENCES item(id) "
                                    "DEFERRABLE INITIALLY DEFERRED);"),
                     QStringLiteral("CREATE TABLE listener_object (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                    "object_type INTEGER NOT NULL);"),
                     QStringLiteral("CREATE TABLE listener_object_average (average_id INTEGER NOT NULL, "
                                    "member_id INTEGER NOT NULL, weight REAL NOT NULL, "
                                    "PRIMARY KEY (average_id, member_id), "
                                    "FOREIGN KEY (average_id) REFERENCES listener_object(id), "
                                    "FOREIGN KEY (member_id) REFERENCES listener_object(id) ON DELETE CASCADE);"),
                     QStringLiteral("CREATE TABLE device (id INTEGER PRIMARY KEY, category INTEGER NOT NULL, "
                                    "name TEXT NOT NULL, dsp_id INTEGER);"),
                     QStringLiteral("CREATE TABLE preset (id INTEGER PRIMARY KEY, name TEXT NOT NULL);")},
                    &error);
    }

    QSqlDatabase db() const { return manager->database(); }
    bool exec(const QString &statement) { return runAll(db(), {statement}, &error); }
    QVariant scalar(const QString &statement) const
    {
        QSqlQuery query(db());
        if (!query.exec(statement) || !query.next())
            return QVariant();
        return query.value(0);
    }
    // Items with the ids, named "item <id>", pos_x = id.
    bool addItems(const QVector<int> &ids)
    {
        QStringList statements;
        for (int id : ids)
            statements << QStringLiteral("INSERT INTO item (id, name, pos_x) VALUES (%1, 'item %1', %1);").arg(id);
        return runAll(db(), statements, &error);
    }

    QTemporaryDir folder;
    Pxl::ScenarioDbManager::Handle manager;
    bool ok = false;
    QString error;
};

} // namespace PersistentRig
