#pragma once

#include <QList>

#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxl {

class DeviceSpecObject;
class ScenarioDspLibrary;
class ScenarioSpeakerLibrary;

// The stored device specs of a scenario's presets, one row per spec. A spec
// is stored once: asking for the id of a spec finds an equal stored one or
// inserts it. The model offers no editing.
class DeviceSpecModel : public AbstractPersistentObjectsModel
{
    Q_OBJECT
public:
    explicit DeviceSpecModel(ScenarioDbManager *owner);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QString tableName() const override;
    QStringList columns() const override;

    // The id of the stored spec equal to the given one; inserts the spec and
    // its components on the caller's query (inside the caller's transaction)
    // when none is. Throws Pxa::DbTransactionFailed when an insert fails.
    int specId(QSqlQuery &query, const PresetDeviceSpec &spec);
    QList<DeviceSpecObject *> specObjects() const;
    DeviceSpecObject *specAt(int row) const;
    ScenarioDspLibrary *dspLibrary() const;
    ScenarioSpeakerLibrary *speakerLibrary() const;

protected:
    AbstractPersistentObject *createObject(const QSqlRecord &row) override;
};

} // namespace Pxl
