#pragma once

#include <QStringList>

#include "pxl/scenario/abstractpersistentobject.h"

namespace Pxl {

class LoudspeakerSystemObject;

// One component of a loudspeaker system (a row of line_array_component):
// its type (a speaker component or frame of the installed definitions),
// mount angle, gain and filter setting. Its owner system keeps and deletes
// it; it is no row of the devices model, which is its table model.
class LoudspeakerComponentObject : public AbstractPersistentObject
{
    Q_OBJECT
public:
    LoudspeakerComponentObject(LoudspeakerSystemObject *owner, const QSqlRecord &row);

    // The record's columns in order.
    static const QStringList &componentColumns();

    LoudspeakerSystemObject *owner() const { return m_owner; }
    QString componentType();
    // 0 a speaker component, 1 a frame, 2 not installed.
    int category();
    double mountAngle();
    double gain();
    int filterSetting();
    // The component's in-ports at its position in its system; none unless it
    // is a speaker component.
    QStringList portIds(int index);

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void beforeValueSet(const QString &key, const QVariant &value) override;

private:
    LoudspeakerSystemObject *m_owner;
};

} // namespace Pxl
