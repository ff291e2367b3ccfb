/*
 * Presents a base preset and an amplifier identity as values under context addresses. An address
 * that continues below context/base-preset is cut to its remainder and looked up in the base
 * preset itself. Until a base preset is set, value() gives an invalid variant for every address
 * and accepts() refuses all of them.
 */
#include "pxl/context/userpresetcontext.h"

#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"
#include "pxa/tree/treeitem.h"

namespace Pxl {

namespace {

const Pxa::TIAddr &inputTypesAddress()
{
    static const Pxa::TIAddr address{"context", "input-types"};
    return address;
}

const Pxa::TIAddr &basePresetAddress()
{
    static const Pxa::TIAddr address{"context", "base-preset"};
    return address;
}

const Pxa::TIAddr &userAmpAddress()
{
    static const Pxa::TIAddr address{"context", "user-amp"};
    return address;
}

// More than two parts are required so that context/base-preset itself, which stands for the whole
// preset, does not count. For context/base-preset/device/input the remainder looked up is
// device/input.
bool isBelowBasePreset(const Pxa::TIAddr &address)
{
    return address.size() > 2 && address.startsWith(basePresetAddress());
}

} // namespace

UserPresetContext::UserPresetContext() = default;

UserPresetContext::~UserPresetContext() = default;

QVariant UserPresetContext::value(const Pxa::TIAddr &address) const
{
    if (!m_basePreset)
        return QVariant();
    // The list is collected anew on each call, one number per matching item, so it follows changes
    // inside the base preset.
    if (address == inputTypesAddress()) {
        QList<int> types;
        const QList<Pxa::TreeItem *> items = m_basePreset->itemsMatching(
            Pxa::makeAddressPatternList({"device", "input", Pxa::AnyIndex, "inputtype"}));
        for (const Pxa::TreeItem *item : items)
            types.append(item->value().toInt());
        return QVariant::fromValue(types);
    }
    // The variant carries a bare pointer, which dangles once setBasePreset() installs another
    // preset.
    if (address == basePresetAddress())
        return QVariant::fromValue(m_basePreset.get());
    if (address == userAmpAddress())
        return Pxa::AmplifierCharacteristic(m_identity.deviceTypeId, 0).dacOutputCount() == 0;
    if (isBelowBasePreset(address)) {
        const Pxa::TIAddr remainder = address.withoutFirstParts(2);
        if (m_basePreset->exists(remainder))
            return m_basePreset->value(remainder);
    }
    return QVariant();
}

bool UserPresetContext::accepts(const Pxa::TIAddr &address) const
{
    if (!m_basePreset)
        return false;
    if (address == inputTypesAddress() || address == basePresetAddress())
        return true;
    if (isBelowBasePreset(address))
        return m_basePreset->exists(address.withoutFirstParts(2));
    return false;
}

Pxa::DeviceIdentity UserPresetContext::deviceIdentity() const
{
    return m_identity;
}

void UserPresetContext::setBasePreset(Pxa::DPreset *preset)
{
    // Resetting the unique_ptr to the pointer it already holds would delete the preset and keep
    // the dead pointer. The signals below go out in either case, so passing the current preset
    // again announces it anew.
    if (preset != m_basePreset.get())
        m_basePreset.reset(preset);
    emit valueChanged(basePresetAddress());
    emit valueChanged(inputTypesAddress());
}

void UserPresetContext::setUserAmp(const Pxa::DeviceIdentity &identity)
{
    if (identity == m_identity)
        return;
    m_identity = identity;
    emit valueChanged(userAmpAddress());
}

void UserPresetContext::setDeviceInfo(const Pxa::DeviceIdentity &identity)
{
    setUserAmp(identity);
}

} // namespace Pxl
