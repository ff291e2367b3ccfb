#pragma once

#include <QLineF>
#include <QMap>
#include <QMatrix4x4>
#include <QVector3D>
#include <QVector>

#include <array>

#include <QPointer>
#include <QSet>

#include "pxl/scenario/riggabledeviceobject.h"
#include "pxl/scenario/rigging.h"

namespace Pxa {
struct Placement;
}

namespace Pxl {

class LoudspeakerComponentObject;

// A loudspeaker system of a scenario (category 1 without a dsp row): a row
// of device_loudspeaker_system (table key "ls") with its components, one row
// of line_array_component each, placed at a position with a direction.
class LoudspeakerSystemObject : public RiggableDeviceObject
{
    Q_OBJECT
public:
    // The proxy of one component object; it keeps a weak reference, so it
    // outlives the component safely.
    class ComponentProxyImplementation : public ComponentProxy
    {
    public:
        explicit ComponentProxyImplementation(LoudspeakerComponentObject *component);
        QPair<AbstractPersistentObject *, QString> target() const override;
        RiggableDeviceObject *owner() const override;

    private:
        QPointer<LoudspeakerComponentObject> m_component;
    };
    // A checkable action of the system's context menu: the boolean key it
    // shows and sets, and its text. The windows make the actions.
    struct ActionKey
    {
        QString key;
        QString text;
    };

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
    const QVector<LoudspeakerComponentObject *> &components();
    int componentCount() override;
    QString systemKeyPrefix() override { return QString(); }
    QString speakerSystemType() override { return systemType(); }
    std::unique_ptr<ComponentProxy> componentProxy(int index) override;
    bool hasDeviceUniqueId() override;
    // Component 0 takes the angle unchanged, any other the allowed angle of
    // its link to the component above nearest to it (a tie takes the lower).
    double setComponentMountAngle(double angle, int index) override;
    // Throws std::out_of_range for an index at or past the end.
    LoudspeakerComponentObject *componentAt(int index);
    int componentIndex(LoudspeakerComponentObject *component);
    // Reads the component list from the database unless it holds it already.
    void refreshComponents();

    // Grows or shrinks the component list to n components, with their rows
    // and routing. A new component is the first type the rigging rules allow
    // below the one above; when they allow none, adding stops there (logged).
    void resizeComponents(int n);
    // Rebuilds the system on a base frame (categories 0 and 3) or a cluster
    // setup (the others); answers the keys that changed.
    QSet<QString> setBaseSetup(const QString &name);
    // Inside the caller's transaction: the system anew below the frame, with
    // the default components and their routing.
    void rebuildOnFrame(const QString &frameId);
    // The mean of the reference points of the described speaker components
    // in system coordinates; the system origin when none is described.
    QVector3D meanReferencePoint();
    // The total weight of the components from start on.
    double totalWeight(int start = 0);

    // Rigging. Points are in system coordinates (x horizontal in the
    // system's vertical plane, z up), placed with the component outlines.
    // The description of the system's type; empty when not installed.
    ScenarioSpeakerLibrary::SystemInfo speakerSystemDescription();
    // The centre of gravity of the components from start on; the origin
    // without such components, the frame's origin when they weigh nothing.
    QVector3D centreOfGravity(int start = 0);
    QMap<QString, int> componentTypeCounts();
    QVector<ComponentSetting> componentSettings();
    // The pin point nearest to the vertical through the centre of gravity
    // and that horizontal distance; (-1, 0) without pin points.
    QPair<int, double> nearestPinpoint();
    // The horizontal distances of the frame's points, placed with the frame's
    // outline, from the vertical line through the reference.
    QVector<float> pinDistances(const QVector<std::array<double, 3>> &points, const QVector3D &reference);
    // The pin point ls.pinpoint of the frame, placed.
    QVector3D pinpointPosition();
    // The angle (degrees, -180..180) that turns the stack until its centre of
    // gravity hangs below the chosen pin point; 0 for a pin point the frame
    // does not have (logged).
    double pinpointDelta();
    // Turns component 0 (and the array with it) until the centre of gravity
    // hangs below the chosen pin point; std::out_of_range without it.
    void applyManualPinpoint();
    // After a rigging change: the manual pin point applied or the nearest
    // chosen, when the frame has pin points.
    void updatePinpoint();
    // The nearest pin point chosen unless it is set by hand, also without
    // pin points (-1).
    void selectAutomaticPinpoint();
    float pinpointDistance() const { return m_pinpointDistance; }
    // The offset of component index's centre along the unsplayed stack;
    // std::out_of_range past the end.
    QVector3D componentCentreOffset(int index);
    RiggingSummary riggingSummary();
    // Makes the system's rigging equal to the summary.
    void applyRiggingSummary(const RiggingSummary &summary);

    // What the simulation reports after each rebuild of its audio system:
    // whether this system gets its signal from a source already tied to
    // another subsystem. A change announces "calc.warnings".
    void setSignalConflict(bool conflicting);
    bool hasSignalConflict() const { return m_signalConflict; }

    // The checkable actions of the system's context menu.
    static QVector<ActionKey> contextActionKeys();
    // Actions an editor adds to the context menu; not owned.
    void setExtraActions(const QVector<QObject *> &actions) { m_extraActions = actions; }
    const QVector<QObject *> &extraActions() const { return m_extraActions; }

    // Called by a component object after its type or mount angle changed.
    virtual void onComponentTypeChanged(LoudspeakerComponentObject *component);
    virtual void onMountAngleChanged();
    // Makes the routing model read its rows anew.
    virtual void reloadRouting();
    // A further check of isConsistent; the beam-steering system has its own.
    virtual bool isConfigurationConsistent() { return true; }

    QList<Warning> warnings() const override;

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
    QSet<QString> setCalcValue(const QString &name, const QVariant &value) override;
    // Called with a component's key before the system announces it.
    virtual void onComponentValueChanged(const QString &key) { Q_UNUSED(key) }
    void afterValueSet(const QString &key, const QVariant &value) override;
    // The position and direction kept within PlacementLimits.
    void adjustValue(const QString &key, QVariant &value) override;

private:
    LoudspeakerComponentObject *addComponentObject(const QSqlRecord &row);
    bool computeEffectivelyMuted();
    // Empties the list (the objects go later) and marks it not loaded.
    void forgetComponents();
    // The automatic branch of the pin-point choice, announced.
    void chooseNearestPinpoint();
    QVector3D centreOfGravityWith(const QVector<Pxa::Placement> &outlines, int start);
    // The allowed mount angles of component index (> 0) below the one above;
    // empty when their link names none.
    std::vector<double> allowedMountAngles(int index);
    // Mount angles read from the file pass the editor's rules: finite, and
    // one of the allowed angles of their link (snapped, logged and written back).
    void repairLoadedMountAngles();
    // The working load of every link checked; answers the overloaded links.
    QVector<int> overloadedLinks();

    QVector<LoudspeakerComponentObject *> m_components;
    bool m_componentsLoaded = false;
    bool m_effectivelyMuted = false;
    bool m_signalConflict = false;
    float m_pinpointDistance = 0.0f;
    // Set while a component type change walks down the array.
    bool m_riggingUpdate = false;
    QVector<QObject *> m_extraActions;
};

} // namespace Pxl
