#include "pxl/scenario/deviceobject.h"

#include "pxa/identity/modelrecords.h"
#include "pxl/db/dbstatements.h"

namespace Pxl {

namespace {

const QStringList &deviceRowColumns()
{
    static const QStringList columns{QStringLiteral("id"), QStringLiteral("category"), QStringLiteral("name"),
                                     QStringLiteral("dsp_id")};
    return columns;
}

} // namespace

DeviceObject::DeviceObject(AbstractPersistentObjectsModel *model, const QSqlRecord &ownRow)
    : AbstractPersistentObject(model, ownRow)
{
}

QList<DeviceObject::Warning> DeviceObject::warnings() const
{
    return {};
}

int DeviceObject::category()
{
    return valueAt(1).toInt();
}

int DeviceObject::dspId()
{
    const QVariant dsp = valueAt(3);
    return dsp.isNull() ? -1 : dsp.toInt();
}

QString DeviceObject::modelIdString()
{
    const QString unknown = QStringLiteral("0x??:????:????");
    const int dsp = dspId();
    if (dsp < 0)
        return unknown;
    // Read-only: the DSP row's identity columns as stored.
    const QSqlRecord row = selectRecordById(database(), QStringLiteral("dsp"),
                                            {QStringLiteral("id"), QStringLiteral("vendor_id"),
                                             QStringLiteral("device_type_id"), QStringLiteral("model_id")},
                                            dsp);
    if (row.isEmpty() || row.value(0).isNull())
        return unknown;
    return Pxa::formatDeviceIdentity(row.value(1).toUInt(), row.value(2).toUInt(), row.value(3).toUInt());
}

QVector<quint16> DeviceObject::requiredModelIds()
{
    return {};
}

void DeviceObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM device WHERE id=?;"));
    query.addBindValue(id());
    execQueryOrThrow(query);
}

void DeviceObject::save()
{
    updateRecordById(database(), QStringLiteral("device"), record(QString()));
}

QSqlRecord DeviceObject::load(const QString &table)
{
    if (!table.isEmpty())
        return QSqlRecord();
    return selectRecordById(database(), QStringLiteral("device"), deviceRowColumns(),
                            record(QString()).value(0).toInt());
}

QStringList DeviceObject::dependentKeys(const QString &)
{
    return {};
}

} // namespace Pxl
