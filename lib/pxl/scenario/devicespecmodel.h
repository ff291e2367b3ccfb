#pragma once

#include <QList>

#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/presetdevicespec.h"

namespace Pxl {

class DeviceSpecObject;
class ScenarioDspLibrary;
class ScenarioSpeakerLibrary;

// The stored device profiles of a scenario's presets, one row per profile. A profile
// is stored once: asking for the id of a profile finds an equal stored one or
// inserts it. The model offers no editing.
class DeviceSpecModel : public AbstractPersistentObjectsModel
{
    Q_OBJECT
public:
    explicit DeviceSpecModel(ScenarioDbManager *owner);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QString tableName() const override;
    QStringList columns() const override;

    // The id of the stored profile equal to the given one; inserts the profile and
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
