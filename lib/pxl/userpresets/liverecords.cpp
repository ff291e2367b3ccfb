/*
 * Decides whether an edit of the working preset can go to the device as single values, and builds
 * the records for it. The two check functions look only at addresses, the change type and the
 * device data. The functions that take a preset read the values from it, so it must already hold
 * the change. For a user preset, liveValueRecords first makes the record of the value itself and
 * then lets userPresetLiveRecords add those for the base preset's biquads or output delay.
 */
#include "pxl/userpresets/liverecords.h"

#include <QSet>
#include <QString>

#include "pxa/identity/devicedata.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeutils.h"
#include "pxl/core/devicetypes.h"
#include "pxl/registry/devicecapabilities.h"
#include "pxl/userpresets/pup.h"

namespace Pxl {

namespace {

const QString liverecordsTagActive = QStringLiteral("active");
const QString liverecordsTagDelay = QStringLiteral("delay");
const QString tagDevice = QStringLiteral("device");
const QString liverecordsTagEq = QStringLiteral("eq");
const QString liverecordsTagEqType = QStringLiteral("eqtype");
const QString tagFilter = QStringLiteral("filter");
const QString tagFrequency = QStringLiteral("frequency");
const QString tagGain = QStringLiteral("gain");
const QString liverecordsTagOutput = QStringLiteral("output");
const QString liverecordsTagPostFirDelay = QStringLiteral("post-fir-delay");
const QString tagQuality = QStringLiteral("quality");
const QString tagStereoLink = QStringLiteral("stereo-link");

// The device type of the global-preset family.
constexpr int liverecordsGlobalPresetTypeId = 4001;
constexpr int UserPresetTypeId = 6501;
// User filters are designed at this rate whatever the preset's sample rate.
constexpr double UserFilterSampleRate = 48000.0;

const QSet<QString> &globalPresetLiveTags()
{
    static const QSet<QString> tags{
        "input", "output", "eq", "gain", "eqtype", "frequency", "quality", "active",
        "mute", "solo", "delay192", "bypass-delay", "bypass-eq", "phase-inversion", "colour", "name",
    };
    return tags;
}

const QSet<QString> &presetLiveTags()
{
    static const QSet<QString> tags{
        "input", "output", "eq", "filter", "gain", "eqtype", "frequency", "quality", "active",
        "mute", "delay", "post-fir-delay", "phase-inversion", "characteristic", "order", "stereo-link",
    };
    return tags;
}

// Invalid device data counts as not global, which makes liveCanHandleValueChange fall back to
// presetLiveTags.
bool isGlobalPresetDevice(const Pxa::DeviceData &data)
{
    return data.isValid() && globalPresetTypeIdForDeviceType(data.deviceTypeId()) == liverecordsGlobalPresetTypeId;
}

// The parts below the root "device"; an address that starts elsewhere keeps
// all of its parts, so that its first tag is checked too.
QVector<Pxa::TIAddr::Part> partsBelowRoot(const Pxa::TIAddr &address)
{
    if (!address.isEmpty() && address.at(0).tag == tagDevice)
        return address.parts().mid(1);
    return address.parts();
}

} // namespace

bool liveCanHandleValueChange(const Pxa::TIAddr &address, const Pxa::DeviceData &data)
{
    const QVector<Pxa::TIAddr::Part> parts = partsBelowRoot(address);
    if (parts.isEmpty())
        return false;
    const QSet<QString> &tags = isGlobalPresetDevice(data) ? globalPresetLiveTags() : presetLiveTags();
    // Every tag on the path must be in the set, not just the last one. For example,
    // output[0]/delay passes with presetLiveTags but fails with globalPresetLiveTags, which lists
    // delay192 instead.
    for (const Pxa::TIAddr::Part &part : parts) {
        if (!tags.contains(part.tag))
            return false;
    }
    // The tag is in presetLiveTags, so a stereo link has passed the loop and the device check is a
    // further condition. On global-preset devices the loop has already refused it, as their set
    // lacks the tag.
    if (!isGlobalPresetDevice(data) && address.lastTag() == tagStereoLink)
        return isType154OrFirmware1033(data);
    return true;
}

bool liveCanHandleStructureChange(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &child,
                                  const Pxa::DeviceData &data)
{
    return !parent.isEmpty() && isGlobalPresetDevice(data) && (type == Pxa::Add || type == Pxa::Remove)
           && child.lastTag() == liverecordsTagEq;
}

Pxa::LiveCmd itemValueRecord(const Pxa::PresetDescription &description, const Pxa::TIAddr &address,
                             const QVariant &value, bool flag)
{
    const Pxa::TreeItemDescription *item = description.itemDescription(address.lastTag());
    if (!item)
        throw Pxa::IllegalItemData(value, address.lastTag());
    return Pxa::binaryValueRecord(address, item->binaryValueFromVariant(value), flag);
}

QList<Pxa::LiveCmd> eqStructureRecords(const Pxa::TIAddr &parent, Pxa::ChangeType type, const Pxa::TIAddr &eq,
                                       const Pxa::DPreset &preset)
{
    const Pxa::TIAddr e = parent + eq;
    // Whatever is not an addition is handled as a removal. It returns before the band is looked
    // up, so the EQ may already be gone from the preset.
    if (type != Pxa::Add)
        return {Pxa::binaryValueRecord(e, 0, false)};

    // For an addition the band must already be in the preset, since its type, frequency, quality,
    // gain and active state are read from it.
    const Pxa::TreeItem *band = preset.item(e);
    const Pxa::PresetDescription &description = *preset.description();
    return {
        Pxa::binaryValueRecord(e, 1, true),
        Pxa::binaryValueRecord(e.child(liverecordsTagEqType), Pxa::eqTypeOf(band), true),
        itemValueRecord(description, e.child(tagFrequency), band->childValue(tagFrequency), true),
        itemValueRecord(description, e.child(tagQuality), band->childValue(tagQuality), true),
        itemValueRecord(description, e.child(tagGain), band->childValue(tagGain), true),
        itemValueRecord(description, e.child(liverecordsTagActive), band->childValue(liverecordsTagActive), false),
    };
}

LiveRecordGroup liveValueRecords(const Pxa::TIAddr &address, const Pxa::DPreset &preset, bool flag)
{
    LiveRecordGroup group;
    group.records.append(Pxa::liveValueRecord(address, preset, flag));
    // Read before the user-preset step, because that step can prepend a delay record and the
    // value's own record is then no longer first.
    const bool text = group.records.first().isString();
    if (preset.presetTypeId() == UserPresetTypeId)
        userPresetLiveRecords(address, preset, group.records);
    group.several = text || group.records.size() > 1;
    return group;
}

void userPresetLiveRecords(const Pxa::TIAddr &address, const Pxa::DPreset &user, QList<Pxa::LiveCmd> &records)
{
    const Pxa::PresetDescription &description = *user.description();
    if (address.containsTag(tagFilter)) {
        // The address must be a direct child of the filter, such as output[1]/filter[0]/frequency:
        // its parent is then the filter, and the parent of that is the output whose EQs are
        // written.
        const Pxa::TIAddr f = address.parent();
        const Pxa::TIAddr o = f.parent();
        const QVector<int> indexes = Pup::baseBiquadIndexes(user, f);
        if (user.value(f.child(liverecordsTagActive)).toBool()) {
            const std::unique_ptr<Pxa::IirFilter> design =
                Pxa::iirFilterFromTreeItem(user.item(f), UserFilterSampleRate);
            const std::vector<Pxa::BiquadFilter> &sections = design->sections();
            // All biquads reserved for the filter get an active record, used or not. With three
            // indexes and a design of two sections, the first two get their values and active
            // true, the third only active false, so that nothing of a longer earlier design stays
            // on. Within each biquad the active record comes last and alone has the flag clear.
            for (int i = 0; i < indexes.size(); ++i) {
                const Pxa::TIAddr b = o.child(liverecordsTagEq, indexes.at(i));
                const bool exists = size_t(i) < sections.size();
                if (exists) {
                    const Pxa::BiquadFilter &section = sections.at(size_t(i));
                    records.append(Pxa::binaryValueRecord(b.child(liverecordsTagEqType), section.type(), true));
                    records.append(itemValueRecord(description, b.child(tagFrequency), section.frequency(), true));
                    if (section.type() != 0 && section.type() != 2)
                        records.append(itemValueRecord(description, b.child(tagQuality), section.q(), true));
                }
                records.append(itemValueRecord(description, b.child(liverecordsTagActive), exists, false));
            }
        } else {
            // An inactive filter needs no design: its reserved biquads are just switched off.
            for (int n : indexes)
                records.append(Pxa::binaryValueRecord(o.child(liverecordsTagEq, n).child(liverecordsTagActive), 0, false));
        }
    } else if (address.lastTag() == liverecordsTagPostFirDelay) {
        const int o = address.indexOfTag(liverecordsTagOutput);
        const Pxa::TIAddr preFirDelay{"context", "base-preset", "device", "output", o, "pre-fir-delay"};
        const double delay = user.value(preFirDelay).toDouble() + user.value(address).toDouble();
        // The delay sent is the sum: 0.5 from the base and 1.25 from the user give 1.75. It goes
        // in front of the post-fir-delay record that liveValueRecords has already appended.
        records.prepend(itemValueRecord(description, address.parent().child(liverecordsTagDelay), delay, false));
    }
}

} // namespace Pxl
