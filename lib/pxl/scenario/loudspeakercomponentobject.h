#pragma once

#include <QStringList>

#include <array>
#include <memory>
#include <optional>

#include "pxa/acoustics/compositeradiator.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "pxl/speakers/componentgeometry.h"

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
    // The in-ports at the component's own position in its system.
    QStringList portIds();
    // The geometry of the type: of the speaker component or of the frame;
    // none (logged) for a type the library does not hold.
    std::optional<ComponentGeometry> geometry();
    // The weight of the geometry; 0 without one.
    double weight();
    // The reference point of the speaker component's description; none when
    // the type is no installed speaker component.
    std::optional<std::array<double, 3>> referencePoint();
    // The name of the filter setting; empty for an index outside the names.
    QString filterSettingName();
    // A described speaker component that is not flagged as a subwoofer.
    bool isKnownNonSubComponent();
    // A speaker component with a geometry that is not a subwoofer: what the
    // automatic splay aims.
    bool isSplayTarget();
    // Stores the mount angle and announces it without the set hooks (the
    // rigging turns the stack as a whole this way).
    void setMountAngleQuietly(double angle);

    // The radiator of the latest build that finished; empty before.
    const Pxa::CompositeRadiator &radiator() const { return *m_radiator; }
    // Starts a build of the radiator for the current type and filter
    // setting. Only the latest build counts: an older one that finishes later
    // is dropped; a build that fails leaves an empty radiator.
    void rebuildRadiator();
    // The number of the latest build started.
    quint64 radiatorGeneration() const { return m_radiatorGeneration; }

signals:
    // A build finished and its radiator (possibly empty) is in place.
    void radiatorChanged();

protected:
    void remove() override;
    void save() override;
    QSqlRecord load(const QString &table) override;
    QStringList dependentKeys(const QString &key) override;
    void beforeValueSet(const QString &key, const QVariant &value) override;
    void afterValueSet(const QString &key, const QVariant &value) override;
    QVariant calcValue(const QString &name) override;

private:
    LoudspeakerSystemObject *m_owner;
    std::shared_ptr<const Pxa::CompositeRadiator> m_radiator = std::make_shared<Pxa::CompositeRadiator>();
    quint64 m_radiatorGeneration = 0;
};

} // namespace Pxl
