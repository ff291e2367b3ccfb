#pragma once

#include <QLineF>
#include <QMatrix4x4>
#include <QVector3D>
#include <QVector>

#include "pxl/scenario/deviceobject.h"

namespace Pxl {

class LoudspeakerComponentObject;

// A loudspeaker system of a scenario (category 1 without a dsp row): a row
// of device_loudspeaker_system (table key "ls") with its components, one row
// of line_array_component each, placed at a position with a direction.
class LoudspeakerSystemObject : public DeviceObject
{
    Q_OBJECT
public:
    LoudspeakerSystemObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row);
    ~LoudspeakerSystemObject() override;

    // The ls record's columns in a file of the version.
    static QStringList lsColumns(int fileVersion);
    static bool isPositionKey(const QString &key);

    QVector3D position();
    double dirPhi();
    QLineF directionLine(double length);
    QMatrix4x4 transform();
    double gain();
    QString systemType();
    QString clusterSetupName();
    int pinpoint();
    bool isSolo();
    bool isMute();
    int autoEqId();
    // The row of the system's auto-EQ in the scenario's auto-EQs; -1 when
    // none (also while the scenario has no model of them).
    int autoEqRow();
    // The system_category of the system's description.
    int systemCategory();
    // Categories 3 and 4: one input ("system") and a DSP of its own.
    bool isSystemCategory3Or4();

    const QVector<LoudspeakerComponentObject *> &components();
    int componentCount();
    // Throws std::out_of_range for an index at or past the end.
    LoudspeakerComponentObject *componentAt(int index);
    int componentIndex(LoudspeakerComponentObject *component);
    // Reads the component list from the database unless it holds it already.
    void refreshComponents();

    bool isEffectivelyMuted();
    // Works the flag out anew (after the model's rows were read) without
    // announcing it.
    void setEffectivelyMuted(bool muted) { m_effectivelyMuted = muted; }
    bool isConsistent();

    PresetDeviceSpec presetDeviceSpec() override;
    QStringList inputPorts() override;
    QIcon icon() override;
    bool isPhysicalDevice() override { return true; }

signals:
    void somethingChangedOnComponent(const QString &key, int index);

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QVariant calcValue(const QString &name) override;

private:
    LoudspeakerComponentObject *addComponentObject(const QSqlRecord &row);
    bool computeEffectivelyMuted();

    QVector<LoudspeakerComponentObject *> m_components;
    bool m_componentsLoaded = false;
    bool m_effectivelyMuted = false;
};

} // namespace Pxl
