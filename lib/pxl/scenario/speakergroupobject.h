#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

#include "pxa/tree/tiaddr.h"
#include "pxl/scenario/riggabledeviceobject.h"

namespace Pxa {
class DPreset;
}

namespace Pxl {

class LoudspeakerSystemObject;

// Loudspeaker systems of a scenario edited as one (device category 3): a
// value written to the group is written to every member, a value read is the
// members' common value (invalid when they differ). A group of two members is
// also a stereo pair with a midpoint, a distance, an orientation and a
// symmetric splay. Membership is the relation "members" (table
// device_group_devices). The group has no DSP of its own; its preset (type
// 6502) carries the group's copy of the members' input EQ.
class SpeakerGroupObject : public RiggableDeviceObject
{
    Q_OBJECT
public:
    // A component of the group: the members' common values of component i.
    class ComponentProxyImplementation : public ComponentProxy
    {
    public:
        ComponentProxyImplementation(SpeakerGroupObject *group, int index);
        QPair<AbstractPersistentObject *, QString> target() const override;
        RiggableDeviceObject *owner() const override;

    private:
        QPointer<SpeakerGroupObject> m_group;
        int m_index = 0;
    };

    // What the group asks of the rigging calculation: a member's rigging
    // summary as a comparable value, applying one to a member, and its text.
    struct RiggingHooks
    {
        std::function<QVariant(LoudspeakerSystemObject *)> summary;
        std::function<void(LoudspeakerSystemObject *, const QVariant &)> apply;
        std::function<QString(const QVariant &)> text;
    };
    // Installed once by whoever provides the rigging; none by default.
    static void setRiggingHooks(const RiggingHooks &hooks);
    // The style's group icon, installed by the windows.
    static void setGroupIcon(const QIcon &icon);

    SpeakerGroupObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row);
    ~SpeakerGroupObject() override;

    bool isVirtual() const override { return true; }
    // The group is the selection of the top view: the user neither renames
    // nor removes it.
    bool isFixed() const override { return true; }
    QIcon icon() override;
    bool isPhysicalDevice() override { return false; }
    QString systemKeyPrefix() override { return QStringLiteral("calc.mbrs."); }
    QString speakerSystemType() override;
    int componentCount() override;
    std::unique_ptr<ComponentProxy> componentProxy(int index) override;
    bool hasDeviceUniqueId() override;
    double setComponentMountAngle(double angle, int index) override;

    Pxa::DPreset *groupPreset() const { return m_groupPreset; }
    // In the order of the relation; null for an id that names no
    // loudspeaker system of the devices model.
    QVector<LoudspeakerSystemObject *> members();
    int memberCount();
    bool isEmpty();
    bool addMember(LoudspeakerSystemObject *system);
    bool removeMember(LoudspeakerSystemObject *system);
    // True when the system was added, false when it was removed.
    bool toggleMember(LoudspeakerSystemObject *system);
    void reconnectMembers();
    QVector<Pxa::DPreset *> memberPresets();
    QVariant memberValue(LoudspeakerSystemObject *member, const QString &key);
    int commonEqBandCount();
    bool allMembersHaveFir();
    void resetMemberFirs();
    bool isRiggingAvailable();
    bool isEqInSync() const { return m_eqSync; }
    bool isBeamInSync() const { return m_beamSync; }
    static QString syncAspectName(const QString &aspect);
    QString memberAspectText(LoudspeakerSystemObject *member, const QString &aspect);

signals:
    void memberChanged(Pxl::LoudspeakerSystemObject *member, const QString &key);
    void mayBeDisplayedInPlotChanged();

protected:
    void remove() override;
    void save() override;
    QSqlQuery m2mQuery(const QString &relation) override;
    QStringList m2mColumns(const QString &relation) override;
    QVariant calcValue(const QString &name) override;
    QSet<QString> setCalcValue(const QString &name, const QVariant &value) override;

private:
    struct StereoGeometry
    {
        double mx = 0.0;
        double my = 0.0;
        double vx = 0.0;
        double vy = 0.0;
        double phi = 0.0;
        bool side = false;
        bool symmetric = false;
        double alpha = 0.0;
    };
    static StereoGeometry stereoGeometry(LoudspeakerSystemObject *a, LoudspeakerSystemObject *b);
    QVariant stereoValue(const QString &name);
    void applyStereo(const QString &name, double x);
    QVariant commonValue(const QString &name);
    void connectMember(LoudspeakerSystemObject *member);
    void disconnectMember(LoudspeakerSystemObject *member);
    void updateEqSync();
    void updateBeamSync();
    void updateSyncStates();
    void forwardGroupPresetEdit(const Pxa::TIAddr &address);
    void applyInputEq(Pxa::DPreset *source);
    void applyBeam(Pxa::DPreset *source);
    QVector<LoudspeakerSystemObject *> liveMembers();

    Pxa::DPreset *m_groupPreset = nullptr;
    bool m_eqSync = false;
    bool m_beamSync = false;
    bool m_forwardingPaused = false;
    bool m_riggingPaused = false;
    bool m_memberPaused = false;
};

} // namespace Pxl
