/*
 * Reads what a custom controller may do with a channel out of the preset tree, in one way for each
 * amplifier generation. create() picks the subclass, and the queries that need the preset fetch it
 * through preset() on each call, so the helper caches none and answers for whichever one is live.
 * While there is no live preset, channels count as unavailable, EQ counts are 0 and no change
 * connections are made.
 */
#include "pxl/cuscon/presethelper.h"

#include <QCoreApplication>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxl/cuscon/cusconfunctions.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/abstractsyncmanager.h"

namespace Pxl {
namespace Cus {

namespace {

// The texts of the named channel labels belong to the connection model's
// context, where the creator shows them.
QString tr(const char *text)
{
    return QCoreApplication::translate("Pxl::Cus::ConnectionModel", text);
}

// Zero-based index of the address's last element, or 0 for an empty address. channelText() adds
// one, so an index of 4 shows as #5.
int lastIndexOf(const Pxa::TIAddr &address)
{
    return address.isEmpty() ? 0 : address.at(address.size() - 1).index;
}

const QString EqTag = QStringLiteral("eq");

} // namespace

PresetHelper *PresetHelper::create(QObject *syncManager)
{
    // The cast yields null for a null object or one of another type, which then counts as
    // generation 0 and ends in the default branch.
    auto *manager = qobject_cast<AbstractSyncManager *>(syncManager);
    switch (manager ? manager->amplifierGeneration() : 0) {
    case 1:
        return new PresetHelperAmp(manager);
    case 2:
        return new PresetHelperAmp2(manager);
    default:
        return nullptr;
    }
}

PresetHelper::PresetHelper(AbstractSyncManager *syncManager)
    : m_syncManager(syncManager)
{
}

Pxa::DPreset *PresetHelper::preset() const
{
    return m_syncManager->livePreset();
}

PresetHelper::~PresetHelper() = default;

// First generation.

PresetHelperAmp::PresetHelperAmp(AbstractSyncManager *syncManager)
    : PresetHelper(syncManager)
{
}

bool PresetHelperAmp::isChannelAvailable(const Pxa::TIAddr &channel) const
{
    const Pxa::DPreset *p = preset();
    if (!p || channel.isEmpty() || !p->exists(channel))
        return false;
    if (channel.lastTag() != QLatin1String("output"))
        return true;
    // An output whose "active" child is missing counts as unavailable, just like one whose value
    // is false. Channels with any other tag only have to exist.
    const Pxa::TIAddr active = channel.child(QStringLiteral("active"));
    return p->exists(active) && p->value(active).toBool();
}

bool PresetHelperAmp::isChannelActive(const Pxa::TIAddr &channel) const
{
    return isChannelAvailable(channel);
}

int PresetHelperAmp::availableEqCount(const Pxa::TIAddr &channel) const
{
    const Pxa::DPreset *p = preset();
    if (!p || !p->exists(channel))
        return 0;
    return p->childCount(channel, EqTag);
}

QVector<QMetaObject::Connection> PresetHelperAmp::connectPresetChanges(QObject *context,
                                                                       const std::function<void()> &onChange) const
{
    Pxa::DPreset *p = preset();
    if (!p)
        return {};
    // The lambda keeps its own copy of onChange, so the caller's function need not outlive this
    // call. The connection is tied to the preset object live now; after a change to another object
    // the caller has to connect again.
    return {QObject::connect(p, &Pxa::DPreset::valueChanged, context, [onChange](const Pxa::TIAddr &address) {
        if (address.lastTag() == QLatin1String("base-preset"))
            onChange();
    })};
}

QString PresetHelperAmp::channelText(const Pxa::TIAddr &channel) const
{
    return channelLabel(channel);
}

// Second generation.

PresetHelperAmp2::PresetHelperAmp2(AbstractSyncManager *syncManager)
    : PresetHelper(syncManager)
{
}

bool PresetHelperAmp2::isChannelAvailable(const Pxa::TIAddr &channel) const
{
    const Pxa::DPreset *p = preset();
    return p && !channel.isEmpty() && p->exists(channel);
}

bool PresetHelperAmp2::isChannelActive(const Pxa::TIAddr &channel) const
{
    // The availability check must come first: it is false without a preset, which keeps the
    // dereference of preset() from meeting null.
    return isChannelAvailable(channel) && !unusedInputs(*preset()).contains(channel);
}

int PresetHelperAmp2::availableEqCount(const Pxa::TIAddr &channel) const
{
    const Pxa::DPreset *p = preset();
    if (!p || channel.isEmpty() || !p->exists(channel))
        return 0;
    // The room left is the description's maximum for this kind of channel less the bands present:
    // with a maximum of 16 and 3 bands in the tree, 13 remain.
    return p->description()->maxChildCount(channel.lastTag(), EqTag) - p->childCount(channel, EqTag);
}

QVector<QMetaObject::Connection> PresetHelperAmp2::connectPresetChanges(QObject *context,
                                                                        const std::function<void()> &onChange) const
{
    Pxa::DPreset *p = preset();
    if (!p)
        return {};
    return {QObject::connect(p, &Pxa::DPreset::presetChanged, context, [onChange] { onChange(); }),
            QObject::connect(p, &Pxa::DPreset::structureChanged, context, [onChange] { onChange(); })};
}

QString PresetHelperAmp2::channelText(const Pxa::TIAddr &channel) const
{
    const Pxa::DPreset *p = preset();
    const int n = lastIndexOf(channel) + 1;
    const Pxa::TIAddr name = channel.child(QStringLiteral("name"));
    if (!p || !p->exists(name))
        return tr("<channel #%1>").arg(n);
    // Tested only once the name is known to exist, so a channel without one gets the plain
    // numbered text even if it feeds no output.
    if (unusedInputs(*p).contains(channel))
        return tr("<inactive channel #%1>").arg(n);
    // Both values go into one arg() call, so a "%1" typed into a channel name is not replaced in
    // turn.
    return QStringLiteral("%1: %2").arg(outputLabelsForInput(*p, channel), p->value(name).toString());
}

} // namespace Cus
} // namespace Pxl
