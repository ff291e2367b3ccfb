/*
 * Lets several loudspeaker systems be read and edited as one device. Reading a "calc." key
 * compares the live members and gives a value when they agree; writing one passes it on to the
 * members. The group preset mirrors the input EQ of the first member, and edits of it are
 * forwarded to the members' active presets. Three pause flags keep such bulk writes from echoing
 * back through the signals. Membership is an id list that save() writes to device_group_devices.
 * The constructor connects no members, so reconnectMembers must run before changes of members
 * already stored are heard.
 */
#include "pxl/scenario/speakergroupobject.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVector2D>

#include <cmath>
#include <variant>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/eqband.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeutils.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbstatements.h"
#include "pxl/deviceinfo/eqbandtext.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/channelwriteout.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/rigging.h"
#include "pxl/scenario/synctexts.h"

namespace Pxl {

namespace {

const QString groupMembersRelation = QStringLiteral("members");
const QString groupMembersKey = QStringLiteral("m2m.members");
// The same number as ScenarioSchema::virtualMatrixPresetType; the constructor asks the registry
// for a preset of this type.
const int groupPresetTypeId = 6502;
// The child tags by which two EQ bands are compared and copied. A tag missing here would neither
// be copied nor count as a difference.
const QStringList groupEqParameters{QStringLiteral("eqtype"), QStringLiteral("frequency"), QStringLiteral("gain"),
                                    QStringLiteral("quality"), QStringLiteral("active")};

// By default the members' own rigging summaries, compared as summaries.
SpeakerGroupObject::RiggingHooks &groupRiggingHooks()
{
    // Built on first use, so the meta type is registered before the default hook wraps its first
    // summary in a QVariant.
    static SpeakerGroupObject::RiggingHooks hooks = [] {
        registerRiggingSummaryMetaType();
        SpeakerGroupObject::RiggingHooks defaults;
        defaults.summary = [](LoudspeakerSystemObject *member) {
            return QVariant::fromValue(member->riggingSummary());
        };
        defaults.apply = [](LoudspeakerSystemObject *member, const QVariant &value) {
            if (value.canConvert<RiggingSummary>())
                member->applyRiggingSummary(value.value<RiggingSummary>());
        };
        return defaults;
    }();
    return hooks;
}

QIcon &groupIconStore()
{
    // One icon shared by the groups; it stays a null icon until setGroupIcon is called.
    static QIcon icon;
    return icon;
}

// One step into -180..180.
double groupWrap180(double x)
{
    // Corrects by a single turn: 190 becomes -170, but 600 becomes 240 and stays out of range.
    // Both -180 and 180 are left as they are.
    if (x > 180.0)
        return x - 360.0;
    if (x < -180.0)
        return x + 360.0;
    return x;
}

// One step into 0..360.
double groupWrap360(double x)
{
    // Corrects by a single turn as well: -90 becomes 270. Both 0 and 360 are left as they are, so
    // one heading has two values here.
    if (x < 0.0)
        return x + 360.0;
    if (x > 360.0)
        return x - 360.0;
    return x;
}

Pxa::TreeItem *groupInputItem(const Pxa::DPreset *preset)
{
    return preset ? preset->findItem(Pxa::inputAddress(0)) : nullptr;
}

// An absent preset, or one without the input item, gives an empty list, so callers count such a
// member as having no bands.
QList<Pxa::TreeItem *> groupInputBands(const Pxa::DPreset *preset)
{
    Pxa::TreeItem *input = groupInputItem(preset);
    return input ? input->children(QStringLiteral("eq")) : QList<Pxa::TreeItem *>();
}

// The value of a child; invalid when the item has none of that tag.
QVariant groupChildValue(const Pxa::TreeItem *item, const QString &tag)
{
    const Pxa::TreeItem *child = item ? item->findChild(tag) : nullptr;
    return child ? child->value() : QVariant();
}

// Does nothing when the item is null or has no child of the tag; it does not create the child.
void groupSetChildValue(Pxa::TreeItem *item, const QString &tag, const QVariant &value)
{
    if (Pxa::TreeItem *child = item ? item->findChild(tag) : nullptr)
        child->setValue(value);
}

// A tag that both bands lack compares as two invalid values and so counts as equal.
bool groupBandsEqual(const Pxa::TreeItem *a, const Pxa::TreeItem *b)
{
    for (const QString &tag : groupEqParameters) {
        if (groupChildValue(a, tag) != groupChildValue(b, tag))
            return false;
    }
    return true;
}

// Null when the value holds no object or an object of another class; setCalcValue then ignores the
// write.
Pxa::DPreset *groupPresetOf(const QVariant &value)
{
    return qobject_cast<Pxa::DPreset *>(value.value<QObject *>());
}

} // namespace

void SpeakerGroupObject::setRiggingHooks(const RiggingHooks &hooks)
{
    groupRiggingHooks() = hooks;
}

void SpeakerGroupObject::setGroupIcon(const QIcon &icon)
{
    groupIconStore() = icon;
}

SpeakerGroupObject::ComponentProxyImplementation::ComponentProxyImplementation(SpeakerGroupObject *group, int index)
    : m_group(group), m_index(index)
{
}

// The prefix ends in a dot, so that a component key can be appended: index 2 and "mount_angle"
// give "calc.cmpts.2.mount_angle", which commonValue and setCalcValue split again.
QPair<AbstractPersistentObject *, QString> SpeakerGroupObject::ComponentProxyImplementation::target() const
{
    return {m_group.data(), QStringLiteral("calc.cmpts.%1.").arg(m_index)};
}

RiggableDeviceObject *SpeakerGroupObject::ComponentProxyImplementation::owner() const
{
    return m_group.data();
}

SpeakerGroupObject::SpeakerGroupObject(AbstractPersistentObjectsModel *model, const QSqlRecord &row)
    : RiggableDeviceObject(model, row)
{
    DevicesModel *devices = devicesModel();
    DCRUniversal *registry = devices ? devices->registry() : nullptr;
    // Without a registry, or when it does not describe the type, m_groupPreset is not created
    // here; the EQ code below therefore checks it for null.
    if (registry && registry->presetDescriptionForPti(groupPresetTypeId))
        m_groupPreset = registry->createPreset(groupPresetTypeId, this);
    if (m_groupPreset) {
        // The flag tells an edit made on the group preset from a refill by updateEqSync or
        // applyInputEq, which must not be sent to the members.
        connect(m_groupPreset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
            if (!m_forwardingPaused)
                forwardGroupPresetEdit(address);
        });
    }
}

SpeakerGroupObject::~SpeakerGroupObject() = default;

QIcon SpeakerGroupObject::icon()
{
    return groupIconStore();
}

// Goes through commonValue, so the text is empty when the group has no live members or when they
// are of different types.
QString SpeakerGroupObject::speakerSystemType()
{
    const QVariant type = value(QStringLiteral("calc.mbrs.ls.system_type"));
    return type.isValid() ? type.toString() : QString();
}

// Keeps one entry per stored id, null where the id leads to no loudspeaker system. Ids 4 and 9
// with 9 unresolved give two entries, the second null; the stereo code relies on this to tell a
// real pair.
QVector<LoudspeakerSystemObject *> SpeakerGroupObject::members()
{
    QVector<LoudspeakerSystemObject *> list;
    DevicesModel *devices = devicesModel();
    for (int id : m2mIds(groupMembersRelation))
        list.append(devices ? qobject_cast<LoudspeakerSystemObject *>(devices->objectAt(devices->rowOfId(id)))
                            : nullptr);
    return list;
}

// Positions here need not match those in the id list, because unresolved members are left out.
QVector<LoudspeakerSystemObject *> SpeakerGroupObject::liveMembers()
{
    QVector<LoudspeakerSystemObject *> list;
    for (LoudspeakerSystemObject *member : members()) {
        if (member)
            list.append(member);
    }
    return list;
}

int SpeakerGroupObject::memberCount()
{
    return m2mIds(groupMembersRelation).size();
}

bool SpeakerGroupObject::isEmpty()
{
    return m2mIds(groupMembersRelation).isEmpty();
}

// Gives 0 for a group without live members and -1 when the members differ: counts 4, 4 and 6 give
// -1.
int SpeakerGroupObject::componentCount()
{
    const QVector<LoudspeakerSystemObject *> list = liveMembers();
    if (list.isEmpty())
        return 0;
    const int first = list.first()->componentCount();
    for (LoudspeakerSystemObject *member : list) {
        if (member->componentCount() != first)
            return -1;
    }
    return first;
}

std::unique_ptr<RiggableDeviceObject::ComponentProxy> SpeakerGroupObject::componentProxy(int index)
{
    return std::make_unique<ComponentProxyImplementation>(this, index);
}

bool SpeakerGroupObject::hasDeviceUniqueId()
{
    for (LoudspeakerSystemObject *member : liveMembers()) {
        if (member->hasDeviceUniqueId())
            return true;
    }
    return false;
}

// Hands the same angle to the live members and returns what the last of them answered, or the
// given angle when there are none. The pause replaces the members' own component signals by the
// one emitted at the end.
double SpeakerGroupObject::setComponentMountAngle(double angle, int index)
{
    double applied = angle;
    m_riggingPaused = true;
    for (LoudspeakerSystemObject *member : liveMembers())
        applied = member->setComponentMountAngle(angle, index);
    m_riggingPaused = false;
    emit somethingChanged(QStringLiteral("calc.cmpts.%1.mount_angle").arg(index));
    return applied;
}

// Returns false for null and for a system that is already a member. The id list is set first,
// because updateSyncStates reads the members through it and must already see the new one.
bool SpeakerGroupObject::addMember(LoudspeakerSystemObject *system)
{
    if (!system)
        return false;
    QVector<int> ids = m2mIds(groupMembersRelation);
    if (ids.contains(system->id()))
        return false;
    ids.append(system->id());
    setValue(groupMembersKey, QVariant::fromValue(ids));
    connectMember(system);
    updateSyncStates();
    emit somethingChanged(QStringLiteral("calc.beam_sync_state"));
    emit mayBeDisplayedInPlotChanged();
    return true;
}

bool SpeakerGroupObject::removeMember(LoudspeakerSystemObject *system)
{
    if (!system)
        return false;
    QVector<int> ids = m2mIds(groupMembersRelation);
    if (!ids.removeOne(system->id()))
        return false;
    setValue(groupMembersKey, QVariant::fromValue(ids));
    // Cut after the id list has changed, so that later signals of the former member no longer
    // reach the group.
    disconnectMember(system);
    updateSyncStates();
    emit somethingChanged(QStringLiteral("calc.beam_sync_state"));
    emit mayBeDisplayedInPlotChanged();
    return true;
}

// The result tells whether the system belongs to the group afterwards. Null gives false, as both
// calls refuse it.
bool SpeakerGroupObject::toggleMember(LoudspeakerSystemObject *system)
{
    if (removeMember(system))
        return false;
    return addMember(system);
}

void SpeakerGroupObject::reconnectMembers()
{
    // Disconnecting first makes repeated calls harmless: the connections use lambdas, so a second
    // connect would add a second set and double the signals.
    for (LoudspeakerSystemObject *member : liveMembers()) {
        disconnectMember(member);
        connectMember(member);
    }
    updateSyncStates();
    emit somethingChanged(QStringLiteral("calc.beam_sync_state"));
}

void SpeakerGroupObject::connectMember(LoudspeakerSystemObject *member)
{
    connect(member, &AbstractPersistentObject::somethingChanged, this, [this, member](const QString &key) {
        // The member's preset may now hold other bands or filters, so the cached sync flags are
        // computed again before anyone is told.
        if (key == QLatin1String("dsp.user_preset")) {
            updateSyncStates();
            emit somethingChanged(QStringLiteral("calc.beam_sync_state"));
        }
        // memberChanged is emitted even during a pause; m_memberPaused holds back just the group's
        // own "calc.mbrs." key. A member's "ls.pos_z" becomes "calc.mbrs.ls.pos_z" there.
        emit memberChanged(member, key);
        if (!m_memberPaused)
            emit somethingChanged(QStringLiteral("calc.mbrs.") + key);
        if (key == QLatin1String("ls.pos_z") || key == QLatin1String("calc.base_setup"))
            emit mayBeDisplayedInPlotChanged();
    });
    connect(member, &LoudspeakerSystemObject::somethingChangedOnComponent, this, [this](const QString &, int) {
        if (m_riggingPaused)
            return;
        emit somethingChanged(QStringLiteral("calc.rigging"));
        emit mayBeDisplayedInPlotChanged();
    });
}

void SpeakerGroupObject::disconnectMember(LoudspeakerSystemObject *member)
{
    // Removes all connections from this member to this group, not just the two made in
    // connectMember.
    disconnect(member, nullptr, this, nullptr);
}

// One entry per stored id, as in members(); null for an unresolved member or one without an active
// preset.
QVector<Pxa::DPreset *> SpeakerGroupObject::memberPresets()
{
    QVector<Pxa::DPreset *> presets;
    for (LoudspeakerSystemObject *member : members())
        presets.append(member ? member->activePreset() : nullptr);
    return presets;
}

// The smallest band count among the live members: 16, 16 and 10 give 10. A member without an
// active preset has no bands and brings the result down to 0.
int SpeakerGroupObject::commonEqBandCount()
{
    const QVector<LoudspeakerSystemObject *> list = liveMembers();
    if (list.isEmpty())
        return 0;
    // -1 marks that no member has been counted yet, so that the first count is taken as it is.
    int count = -1;
    for (LoudspeakerSystemObject *member : list) {
        const int bands = groupInputBands(member->activePreset()).size();
        count = count < 0 ? bands : std::min(count, bands);
    }
    return std::max(count, 0);
}

// Asks members() rather than liveMembers(), so an unresolved id makes the answer false. An empty
// group answers true.
bool SpeakerGroupObject::allMembersHaveFir()
{
    for (LoudspeakerSystemObject *member : members()) {
        Pxa::DPreset *preset = member ? member->activePreset() : nullptr;
        if (!preset || !preset->findItem(Pxa::inputAddress(0).child(QStringLiteral("fir"))))
            return false;
    }
    return true;
}

void SpeakerGroupObject::resetMemberFirs()
{
    const Pxa::TIAddr fir = Pxa::inputAddress(0).child(QStringLiteral("fir"));
    for (LoudspeakerSystemObject *member : liveMembers()) {
        Pxa::DPreset *preset = member->activePreset();
        if (preset && preset->findItem(fir))
            resetFirItem(preset, fir);
    }
}

// Needs members that agree on both height and rigging, since commonValue gives an invalid value
// when they differ.
bool SpeakerGroupObject::isRiggingAvailable()
{
    return !liveMembers().isEmpty() && value(QStringLiteral("calc.mbrs.ls.pos_z")).isValid()
        && value(QStringLiteral("calc.rigging")).isValid();
}

QString SpeakerGroupObject::syncAspectName(const QString &aspect)
{
    if (aspect == QLatin1String("in.gain"))
        return tr("Gain");
    if (aspect == QLatin1String("in.eq"))
        return tr("EQ");
    if (aspect == QLatin1String("rigging"))
        return tr("Rigging");
    if (aspect == QLatin1String("mbrs.ls.pos_z"))
        return tr("Height");
    if (aspect == QLatin1String("beam"))
        return tr("Beam Filters");
    return QString();
}

QString SpeakerGroupObject::memberAspectText(LoudspeakerSystemObject *member, const QString &aspect)
{
    if (!member)
        return QStringLiteral("-");
    if (aspect == QLatin1String("in.eq")) {
        Pxa::DPreset *preset = member->activePreset();
        if (!preset)
            return QStringLiteral("-");
        QStringList lines;
        for (const Pxa::TreeItem *band : groupInputBands(preset))
            lines << eqBandText(Pxa::readEqBand(band));
        return lines.join(QLatin1Char('\n'));
    }
    if (aspect == QLatin1String("rigging")) {
        const RiggingHooks &hooks = groupRiggingHooks();
        const QVariant value = memberValue(member, aspect);
        // An installed text hook takes precedence over the built-in summary text and receives the
        // value unchecked.
        if (hooks.text)
            return hooks.text(value);
        if (!value.canConvert<RiggingSummary>())
            return QStringLiteral("-- unknown --");
        // A summary that raises bad_variant_access while its lines are built is shown as unknown
        // instead of letting the exception reach the caller.
        try {
            return riggingSummaryText(riggingSummaryLines(value.value<RiggingSummary>(), member->speakerLibrary()));
        } catch (const std::bad_variant_access &) {
            return QStringLiteral("-- unknown --");
        }
    }
    if (aspect == QLatin1String("beam"))
        return beamFilterStateText(member->filterState());
    const QVariant value = memberValue(member, aspect);
    if (!value.isValid())
        return QStringLiteral("-");
    // Numbers are padded to a fixed width and use the locale's decimal sign: a gain of -3.5 gives
    // five characters, a height of 1.5 gives "1.50" padded to six.
    if (aspect == QLatin1String("in.gain"))
        return tr("%L1 dB").arg(value.toDouble(), 5, 'f', 1);
    if (aspect.endsWith(QLatin1String("pos_z")))
        return tr("%L1 m").arg(value.toDouble(), 6, 'f', 2);
    return QStringLiteral("?");
}

// Reads one member by the group's key, without "calc.". "cmpts.2.mount_angle" asks component 2 for
// "mount_angle"; "mbrs.ls.pos_z" drops its first word and asks the member for "ls.pos_z".
QVariant SpeakerGroupObject::memberValue(LoudspeakerSystemObject *member, const QString &key)
{
    if (!member)
        return QVariant();
    if (key == QLatin1String("in.gain")) {
        Pxa::DPreset *preset = member->activePreset();
        const Pxa::TreeItem *gain =
            preset ? preset->findItem(Pxa::inputAddress(0).child(QStringLiteral("gain"))) : nullptr;
        return gain ? gain->value() : QVariant();
    }
    // The value is the preset object itself. commonValue thus compares presets by identity, not by
    // content; whether the contents agree is held in m_eqSync and m_beamSync.
    if (key == QLatin1String("in.eq") || key == QLatin1String("beam"))
        return QVariant::fromValue(static_cast<QObject *>(member->activePreset()));
    if (key == QLatin1String("rigging")) {
        const RiggingHooks &hooks = groupRiggingHooks();
        return hooks.summary ? hooks.summary(member) : QVariant::fromValue(member->riggingSummary());
    }
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.first() == QLatin1String("cmpts")) {
        // Throws std::out_of_range at or past the member's last component.
        LoudspeakerComponentObject *component = member->componentAt(parts.value(1).toInt());
        return component->value(parts.mid(2).join(QLatin1Char('.')));
    }
    return member->value(parts.mid(1).join(QLatin1Char('.')));
}

// An invalid result means that there are no live members or that at least one differs from the
// first. A reader cannot tell the two cases apart from the value alone.
QVariant SpeakerGroupObject::commonValue(const QString &name)
{
    const QVector<LoudspeakerSystemObject *> list = liveMembers();
    if (list.isEmpty())
        return QVariant();
    const QVariant first = memberValue(list.first(), name);
    for (int i = 1; i < list.size(); ++i) {
        if (memberValue(list[i], name) != first)
            return QVariant();
    }
    return first;
}

// updateBeamSync emits nothing, which is why the callers emit calc.beam_sync_state after this
// call.
void SpeakerGroupObject::updateSyncStates()
{
    updateEqSync();
    updateBeamSync();
}

void SpeakerGroupObject::updateEqSync()
{
    const int n = commonEqBandCount();
    // The group preset is cut or grown to the bands that the members have in common. This happens
    // paused, since it is no edit by the user of the group.
    if (Pxa::TreeItem *input = groupInputItem(m_groupPreset)) {
        m_forwardingPaused = true;
        input->setChildCount(QStringLiteral("eq"), n);
        m_forwardingPaused = false;
    }
    // With no common band there is nothing to compare, which counts as in sync. Past this point at
    // least one live member exists and each has an active preset, so the first can be used below.
    if (n == 0) {
        m_eqSync = true;
        return;
    }
    const QVector<LoudspeakerSystemObject *> list = liveMembers();
    const QList<Pxa::TreeItem *> groupBands = groupInputBands(m_groupPreset);
    const QList<Pxa::TreeItem *> firstBands = groupInputBands(list.first()->activePreset());
    m_forwardingPaused = true;
    // The first member serves as the reference: its values fill the group's bands, and the other
    // members are then compared with those.
    for (int i = 0; i < groupBands.size() && i < firstBands.size(); ++i) {
        for (const QString &tag : groupEqParameters)
            groupSetChildValue(groupBands[i], tag, groupChildValue(firstBands[i], tag));
    }
    m_forwardingPaused = false;
    bool inSync = true;
    for (LoudspeakerSystemObject *member : list) {
        const QList<Pxa::TreeItem *> bands = groupInputBands(member->activePreset());
        for (int i = 0; inSync && i < bands.size(); ++i) {
            // Bands that not every member has must be inactive. With members of 16 and 10 bands, n
            // is 10: bands 0 to 9 are compared, and bands 10 to 15 of the larger member must be
            // off.
            if (i < n)
                inSync = i < groupBands.size() && groupBandsEqual(bands[i], groupBands[i]);
            else
                inSync = !groupChildValue(bands[i], QStringLiteral("active")).toBool();
        }
    }
    m_eqSync = inSync;
    emit somethingChanged(QStringLiteral("calc.eq_sync_state"));
}

// Compares the number of outputs and the "fir" value of each output with the first member's. The
// flag starts as true, so an empty group, or one with a member that has no active preset, counts
// as in sync.
void SpeakerGroupObject::updateBeamSync()
{
    const QVector<LoudspeakerSystemObject *> list = liveMembers();
    m_beamSync = true;
    if (list.isEmpty())
        return;
    QVector<Pxa::DPreset *> presets;
    for (LoudspeakerSystemObject *member : list) {
        if (!member->activePreset())
            return;
        presets.append(member->activePreset());
    }
    const QList<Pxa::TreeItem *> firstOutputs = presets.first()->deviceItem()->children(QStringLiteral("output"));
    for (Pxa::DPreset *preset : qAsConst(presets)) {
        const QList<Pxa::TreeItem *> outputs = preset->deviceItem()->children(QStringLiteral("output"));
        if (outputs.size() != firstOutputs.size()) {
            m_beamSync = false;
            return;
        }
        for (int i = 0; i < outputs.size(); ++i) {
            if (groupChildValue(outputs[i], QStringLiteral("fir"))
                != groupChildValue(firstOutputs[i], QStringLiteral("fir"))) {
                m_beamSync = false;
                return;
            }
        }
    }
}

void SpeakerGroupObject::forwardGroupPresetEdit(const Pxa::TIAddr &address)
{
    // The signal carries just the address, so the new value is read back from the group preset.
    const QVariant value = m_groupPreset->value(address);
    for (LoudspeakerSystemObject *member : liveMembers()) {
        // Members without a working preset (passive systems) are skipped.
        if (Pxa::DPreset *preset = member->activePreset())
            Pxa::trySetValue(preset, address, value);
    }
}

void SpeakerGroupObject::applyInputEq(Pxa::DPreset *source)
{
    const QList<Pxa::TreeItem *> sourceBands = groupInputBands(source);
    // The group preset stands at index 0 and the member presets follow; the second loop below
    // starts at 1 for this reason.
    QVector<Pxa::DPreset *> targets{m_groupPreset};
    for (LoudspeakerSystemObject *member : liveMembers()) {
        if (member->activePreset())
            targets.append(member->activePreset());
    }
    // The group preset is itself a target, and unpaused each value written to it would be
    // forwarded to the members once more.
    m_forwardingPaused = true;
    for (Pxa::DPreset *target : qAsConst(targets)) {
        if (!target || target == source)
            continue;
        const QList<Pxa::TreeItem *> bands = groupInputBands(target);
        // Copies as many bands as both sides have; a target's further bands keep their values in
        // this step.
        for (int i = 0; i < bands.size() && i < sourceBands.size(); ++i) {
            for (const QString &tag : groupEqParameters)
                groupSetChildValue(bands[i], tag, groupChildValue(sourceBands[i], tag));
        }
    }
    const int groupCount = groupInputBands(m_groupPreset).size();
    // Bands beyond the group's count are switched off, which is what updateEqSync expects of them.
    // With 10 group bands, a member of 16 gets bands 10 to 15 inactive. The source is not skipped
    // here, so its extra bands go off too when it is a member's preset.
    for (int t = 1; t < targets.size(); ++t) {
        const QList<Pxa::TreeItem *> bands = groupInputBands(targets[t]);
        for (int i = groupCount; i < bands.size(); ++i)
            groupSetChildValue(bands[i], QStringLiteral("active"), false);
    }
    m_forwardingPaused = false;
}

void SpeakerGroupObject::applyBeam(Pxa::DPreset *source)
{
    m_forwardingPaused = true;
    const Pxa::TIAddr algorithm{"device", "algorithm-id"};
    // -1 stands for a source without the item; it is treated below like any algorithm other than
    // 3.
    const int sourceAlgorithm = source->findItem(algorithm) ? source->value(algorithm).toInt() : -1;
    const int outputs = source->deviceItem()->childCount(QStringLiteral("output"));
    for (LoudspeakerSystemObject *member : liveMembers()) {
        Pxa::DPreset *preset = member->activePreset();
        // Members without a working preset have no beam filters to take.
        if (!preset || preset == source)
            continue;
        for (int i = 0; i < outputs; ++i) {
            const Pxa::TIAddr fir{"device", "output", i, "fir"};
            // An output whose filter the source does not have is left as it is in the member.
            if (source->findItem(fir))
                Pxa::trySetValue(preset, fir, source->value(fir));
        }
        // 3 is kept and anything else becomes 4: sources with 3, 7 or no value give 3, 4 and 4.
        // The filter state set below follows the same choice, Off for 3 and NotReproducible
        // otherwise, so the two must be changed together.
        Pxa::trySetValue(preset, algorithm, sourceAlgorithm == 3 ? 3 : 4);
        Pxa::trySetValue(preset, Pxa::TIAddr{"device", "algorithm-version"}, 0);
        member->setFilterState(sourceAlgorithm == 3 ? DeviceObject::Off : DeviceObject::NotReproducible);
    }
    m_forwardingPaused = false;
}

// Describes two systems as a pair: midpoint, vector from a to b, common heading phi across that
// vector, and half opening alpha. Take a at (0, 0) heading 350 and b at (0, 10) heading 10. The
// mean heading h becomes 0, beta is -90, o is 90, so side is false and phi is 0; r is 10, s is
// -10, and alpha is 10.
SpeakerGroupObject::StereoGeometry SpeakerGroupObject::stereoGeometry(LoudspeakerSystemObject *a,
                                                                      LoudspeakerSystemObject *b)
{
    StereoGeometry g;
    const QVector2D pa(a->position().x(), a->position().y());
    const QVector2D pb(b->position().x(), b->position().y());
    const QVector2D m = (pa + pb) / 2.0f;
    const QVector2D v = pb - pa;
    g.mx = double(m.x());
    g.my = double(m.y());
    g.vx = double(v.x());
    g.vy = double(v.y());
    const double phiA = a->dirPhi();
    const double phiB = b->dirPhi();
    double h = (phiA + phiB) / 2.0;
    // The plain mean points backwards when the headings lie on both sides of 0: 350 and 10 average
    // to 180, and the half turn brings that to 0.
    if (std::abs(phiB - phiA) > 180.0)
        h -= 180.0;
    if (h < 0.0)
        h += 360.0;
    else if (h > 360.0)
        h -= 360.0;
    // Two systems at one point have no connecting line, so the mean heading itself is taken.
    if (v.length() == 0.0f) {
        g.phi = h;
        g.side = false;
    } else {
        const double beta = std::atan2(-g.vy, g.vx) * 180.0 / M_PI;
        // The line has two perpendiculars; the sign of o picks the one nearer to the mean heading.
        // side records that choice, and with it which member's heading counts for r and which for
        // s.
        const double o = groupWrap180(h - beta);
        g.side = o < 0.0;
        g.phi = groupWrap360(g.side ? beta - 90.0 : beta + 90.0);
    }
    const double r = groupWrap180(g.phi - (g.side ? phiB : phiA));
    const double s = groupWrap180(g.phi - (g.side ? phiA : phiB));
    const double t = (r - s) / 2.0;
    // The deviations must cancel to within 0.05 degrees, and the half opening must stay below 90.
    // alpha is stored even when this fails; stereoValue then withholds it.
    g.symmetric = std::abs(t) < 90.0 && std::abs(r + s) < 0.05;
    g.alpha = t;
    return g;
}

QVariant SpeakerGroupObject::stereoValue(const QString &name)
{
    const QVector<LoudspeakerSystemObject *> list = members();
    // A pair is exactly two stored ids that both resolve. Three ids with one unresolved are no
    // pair, although two live members remain.
    if (list.size() != 2 || !list.first() || !list.last())
        return QVariant();
    const StereoGeometry g = stereoGeometry(list.first(), list.last());
    if (name == QLatin1String("x"))
        return g.mx;
    if (name == QLatin1String("y"))
        return g.my;
    if (name == QLatin1String("d"))
        return std::hypot(g.vx, g.vy);
    if (name == QLatin1String("phi"))
        return g.phi;
    if (name == QLatin1String("alpha"))
        return g.symmetric ? QVariant(g.alpha) : QVariant();
    return QVariant();
}

void SpeakerGroupObject::applyStereo(const QString &name, double x)
{
    const QVector<LoudspeakerSystemObject *> list = members();
    if (list.size() != 2 || !list.first() || !list.last()) {
        qCWarning(lcScenario).noquote() << "Stereo value" << name << "of" << this->name()
                                        << "not written: the group is no pair";
        return;
    }
    LoudspeakerSystemObject *a = list.first();
    LoudspeakerSystemObject *b = list.last();
    // Taken before any write, so the setValue calls below work from the original positions and
    // headings, not from a pair that is half moved.
    const StereoGeometry g = stereoGeometry(a, b);
    const auto place = [](LoudspeakerSystemObject *system, double px, double py) {
        system->setValue(QStringLiteral("ls.pos_x"), px);
        system->setValue(QStringLiteral("ls.pos_y"), py);
    };
    m_memberPaused = true;
    if (name == QLatin1String("x")) {
        // Moves the centre and keeps the spacing: a new x of 5 with vx 4 puts a at 3 and b at 7.
        a->setValue(QStringLiteral("ls.pos_x"), x - g.vx / 2.0);
        b->setValue(QStringLiteral("ls.pos_x"), x + g.vx / 2.0);
    } else if (name == QLatin1String("y")) {
        a->setValue(QStringLiteral("ls.pos_y"), x - g.vy / 2.0);
        b->setValue(QStringLiteral("ls.pos_y"), x + g.vy / 2.0);
    } else if (name == QLatin1String("d")) {
        const double length = std::hypot(g.vx, g.vy);
        if (length == 0.0) {
            qCWarning(lcScenario).noquote() << "Stereo distance of" << this->name()
                                            << "not written: both members stand at one point";
        } else {
            // The unit vector first: a distance near the largest double
            // stays finite.
            const double vx = g.vx / length * x;
            const double vy = g.vy / length * x;
            place(a, g.mx - vx / 2.0, g.my - vy / 2.0);
            place(b, g.mx + vx / 2.0, g.my + vy / 2.0);
        }
    } else if (name == QLatin1String("alpha")) {
        // Turns the members apart around the common heading and leaves their positions alone. With
        // phi 0 and side false, 10 gives a the heading -10 and b 10.
        const double c = groupWrap180(x);
        a->setValue(QStringLiteral("ls.dir_phi"), g.side ? g.phi + c : g.phi - c);
        b->setValue(QStringLiteral("ls.dir_phi"), g.side ? g.phi - c : g.phi + c);
    } else if (name == QLatin1String("phi")) {
        const double phi = groupWrap360(x);
        // The sign keeps a and b on their own sides of the heading; without it, a pair with side
        // true would swap places when phi is written back unchanged.
        const double length = std::hypot(g.vx, g.vy) * (g.side ? -1.0 : 1.0);
        const double radians = phi * M_PI / 180.0;
        // Rotates the pair around its midpoint. The example pair of stereoGeometry, turned to 90,
        // gets the vector (10, 0) around (0, 5): a moves to (-5, 5) and b to (5, 5), with headings
        // 80 and 100.
        const double vx = length * std::sin(radians);
        const double vy = length * std::cos(radians);
        place(a, g.mx - vx / 2.0, g.my - vy / 2.0);
        place(b, g.mx + vx / 2.0, g.my + vy / 2.0);
        // Both headings are rebuilt from phi and alpha, so a pair that was not symmetric becomes
        // symmetric by this write.
        a->setValue(QStringLiteral("ls.dir_phi"), g.side ? g.alpha + phi : phi - g.alpha);
        b->setValue(QStringLiteral("ls.dir_phi"), g.side ? phi - g.alpha : g.alpha + phi);
    }
    m_memberPaused = false;
}

// Names arrive here without "calc.". The two sync states are cached flags that updateSyncStates
// refreshes; the stereo and common values are worked out from the members on each call.
QVariant SpeakerGroupObject::calcValue(const QString &name)
{
    if (name == QLatin1String("beam_sync_state"))
        return m_beamSync;
    if (name == QLatin1String("eq_sync_state"))
        return m_eqSync;
    if (name.startsWith(QLatin1String("stereo.")))
        return stereoValue(name.mid(7));
    if (name.startsWith(QLatin1String("in.")) || name.startsWith(QLatin1String("mbrs."))
        || name.startsWith(QLatin1String("cmpts.")) || name == QLatin1String("rigging")
        || name == QLatin1String("beam"))
        return commonValue(name);
    return RiggableDeviceObject::calcValue(name);
}

QSet<QString> SpeakerGroupObject::setCalcValue(const QString &name, const QVariant &value)
{
    if (name == QLatin1String("in.gain")) {
        // An invalid value, such as a read gives when the members disagree, must not be written
        // over their gains.
        if (!value.isValid())
            return {};
        const Pxa::TIAddr gain = Pxa::inputAddress(0).child(QStringLiteral("gain"));
        for (LoudspeakerSystemObject *member : liveMembers()) {
            if (Pxa::DPreset *preset = member->activePreset())
                Pxa::trySetValue(preset, gain, value);
        }
        return {};
    }
    if (name == QLatin1String("in.eq")) {
        if (Pxa::DPreset *source = groupPresetOf(value))
            applyInputEq(source);
        return {};
    }
    if (name == QLatin1String("beam")) {
        if (Pxa::DPreset *source = groupPresetOf(value))
            applyBeam(source);
        return {};
    }
    if (name == QLatin1String("rigging")) {
        const RiggingHooks &hooks = groupRiggingHooks();
        m_riggingPaused = true;
        // Only a member's rigging is applied; anything else would clear it.
        for (LoudspeakerSystemObject *member : liveMembers()) {
            // An installed apply hook gets the value as it is and has to check it itself; the type
            // test belongs to the path without a hook.
            if (hooks.apply)
                hooks.apply(member, value);
            else if (value.canConvert<RiggingSummary>())
                member->applyRiggingSummary(value.value<RiggingSummary>());
        }
        m_riggingPaused = false;
        // Stands in for the component signals that the pause held back, once for the whole group.
        emit mayBeDisplayedInPlotChanged();
        return {};
    }
    if (name.startsWith(QLatin1String("stereo."))) {
        applyStereo(name.mid(7), value.toDouble());
        return {};
    }
    if (name.startsWith(QLatin1String("cmpts."))) {
        const QStringList parts = name.split(QLatin1Char('.'));
        // "cmpts.1.mount_angle" gives index 1 and the key "mount_angle". Members may differ in
        // length, so the index can be valid for one and not for the next.
        const int index = parts.value(1).toInt();
        const QString key = parts.mid(2).join(QLatin1Char('.'));
        m_riggingPaused = true;
        for (LoudspeakerSystemObject *member : liveMembers()) {
            try {
                member->componentAt(index)->setValue(key, value);
            } catch (const std::out_of_range &) {
                // The flag is cleared before the exception goes on; otherwise the group would
                // ignore component changes from then on. Members handled before the failing one
                // keep the new value.
                m_riggingPaused = false;
                throw;
            }
        }
        m_riggingPaused = false;
        return {};
    }
    if (name.startsWith(QLatin1String("mbrs."))) {
        const QString key = name.mid(5);
        // The members' changes still arrive as memberChanged, but the group does not repeat its
        // "calc.mbrs." key for each of them.
        m_memberPaused = true;
        for (LoudspeakerSystemObject *member : liveMembers())
            member->setValue(key, value);
        m_memberPaused = false;
        return {};
    }
    return RiggableDeviceObject::setCalcValue(name, value);
}

// The membership rows go before the group's own row, so none is left that refers to a removed
// group. When the delete throws, the base class is not called and the group stays.
void SpeakerGroupObject::remove()
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("\n\t\t\tDELETE FROM device_group_devices\n\t\t\tWHERE group_id=?;\n\t\t"));
    query.addBindValue(id());
    execQueryOrThrow(query);
    DeviceObject::remove();
}

// Writes the difference instead of rewriting the relation: rows no longer in the list are deleted,
// and INSERT OR IGNORE passes over those that the table's constraints reject as already present.
// Group 7 with members 3 and 5 inserts (7,3),(7,5).
void SpeakerGroupObject::save()
{
    const QVector<int> ids = m2mIds(groupMembersRelation);
    QStringList idTexts;
    QStringList pairs;
    const int own = id();
    for (int member : ids) {
        idTexts << QString::number(member);
        pairs << QStringLiteral("(%1,%2)").arg(own).arg(member);
    }
    // For an empty list the text reads IN (), which SQLite accepts and which matches nothing, so
    // NOT makes the statement delete all rows of the group.
    QSqlQuery query(database());
    // Ids are integers of the relation, never outside text.
    query.prepare(QStringLiteral("DELETE FROM device_group_devices WHERE group_id=? AND NOT member_id IN (%1);")
                      .arg(idTexts.join(QLatin1Char(','))));
    query.addBindValue(own);
    execQueryOrThrow(query);
    // VALUES needs at least one pair, so an emptied group stops after the delete.
    if (!ids.isEmpty()) {
        QSqlQuery insert(database());
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO device_group_devices(group_id, member_id) VALUES %1;")
                           .arg(pairs.join(QLatin1Char(','))));
        execQueryOrThrow(insert);
    }
    DeviceObject::save();
}

QSqlQuery SpeakerGroupObject::m2mQuery(const QString &relation)
{
    if (relation != groupMembersRelation)
        return RiggableDeviceObject::m2mQuery(relation);
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("\n\t\t\t\tSELECT member_id FROM device_group_devices WHERE group_id=?;\n\t\t\t"));
    query.addBindValue(id());
    // A failed read is logged, not thrown; the caller receives a default query without rows.
    if (!query.exec()) {
        qCCritical(lcScenario).noquote() << "SELECT members failed for id" << id() << query.lastError().text();
        return QSqlQuery();
    }
    return query;
}

QStringList SpeakerGroupObject::m2mColumns(const QString &relation)
{
    if (relation != groupMembersRelation)
        return RiggableDeviceObject::m2mColumns(relation);
    // Must name the column that m2mQuery selects for this relation.
    return {QStringLiteral("member_id")};
}

} // namespace Pxl
