#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxl {

// An object of a scenario that stands for a device (a loudspeaker system, an
// amplifier), bound to its row of the "device" table. Objects that check
// themselves report their problems.
class DeviceObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    // A problem: its severity (0 note, 1 warning, 2 blocking) and its message.
    using Warning = QPair<int, QString>;
    // Column 1 of the device row.
    enum Category { Amplifier = 0, LoudspeakerSystem = 1, VirtualMatrix = 2, SpeakerGroup = 3, Amplifier2 = 4 };

    explicit DeviceObject(AbstractPersistentObjectsModel *model = nullptr, const QSqlRecord &ownRow = QSqlRecord());

    // The object's current problems, worked out on each call; none here.
    virtual QList<Warning> warnings() const;

    int category();
    // Column 3 of the device row; -1 when NULL.
    int dspId();
    // The model identity text of the object's DSP row, "0x%1:%2:%3" with the
    // vendor id (2 hexadecimal digits), the device type id and the model id
    // (4 each); "0x??:????:????" for an object without a DSP.
    virtual QString modelIdString();
    // The model ids, one per component, that a device must report to stand
    // for this object; none unless a kind says otherwise.
    virtual QVector<quint16> requiredModelIds();

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
};

} // namespace Pxl
