/*
 * Keeps a user preset and its base preset in step by moving structure and values between two
 * preset trees. adaptUserPresetToBasePreset gives the user tree the shape the base calls for, and
 * verifyStructure tests for that shape; applyToBasePreset and restoreDefaultValues rely on it to
 * copy values one way or the other through shared helpers. The base marks what the user may change
 * with is-special and limiter-configurable, and user EQs and filters match the marked ones by
 * order, not by index. The remaining functions store the link to the base, compare presets or pass
 * one through its binary form.
 */
#include "pxl/userpresets/pup.h"

#include <QDebug>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/propertyasbool.h"
#include "pxa/tree/treeitem.h"
#include "pxl/core/logcategories.h"
#include "pxl/registry/dcruniversal.h"

namespace Pxl {
namespace Pup {

namespace {

const QString kDevice = QStringLiteral("device");
const QString kInput = QStringLiteral("input");
const QString kOutput = QStringLiteral("output");
const QString kEq = QStringLiteral("eq");
const QString kFilter = QStringLiteral("filter");
const QString kIsSpecial = QStringLiteral("is-special");
const QString kLimiterConfigurable = QStringLiteral("limiter-configurable");

const Pxa::TIAddr &deviceAddress()
{
    static const Pxa::TIAddr address{"device"};
    return address;
}

QString deviceName(const Pxa::DPreset &preset)
{
    return preset.value(Pxa::TIAddr{"device", "name"}).toString();
}

bool isOutput(const Pxa::TIAddr &channel)
{
    return channel.lastTag() == kOutput;
}

bool boolAt(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    return preset.value(address).toBool();
}

// The number of items matching channel/tag[*] whose "is-special" is true.
int specialCount(const Pxa::DPreset &preset, const Pxa::TIAddr &channel, const QString &tag)
{
    int n = 0;
    for (const Pxa::TreeItem *item : preset.itemsMatching(Pxa::makeAddressPatternList({channel, tag, Pxa::AnyIndex})))
        n += Pxa::propertyAsBool(item, kIsSpecial, false) ? 1 : 0;
    return n;
}

void copyChildren(const Pxa::TreeItem *from, Pxa::TreeItem *to, const QStringList &tags)
{
    for (const QString &tag : tags)
        to->setChildValue(tag, from->childValue(tag, 0));
}

const QStringList &valueTagsOf(const QString &tag)
{
    return tag == kEq ? eqValueTags() : filterValueTags();
}

void checkSpecialCount(int userCount, int expected)
{
    if (userCount != expected)
        throw UserPresetError(QStringLiteral("UP has %1 filters, %2 expected").arg(userCount).arg(expected));
}

// Pairs the k-th special item of the base channel with the k-th item of the
// user channel and copies the values one way or the other.
void copySpecialFilters(const QString &tag, const Pxa::TIAddr &channel, const Pxa::DPreset &user,
                        const Pxa::DPreset &base, bool toBase)
{
    // Both presets come in as const, but the items they hand out can be changed, so toBase alone
    // decides which tree is written.
    const QStringList &tags = valueTagsOf(tag);
    const Pxa::TreeItem *userChannel = user.item(channel);
    int k = 0;
    for (Pxa::TreeItem *baseItem : base.itemsMatching(Pxa::makeAddressPatternList({channel, tag, Pxa::AnyIndex}))) {
        if (!Pxa::propertyAsBool(baseItem, kIsSpecial, false))
            continue;
        // k counts special items only. If the base has EQs 0, 1 and 2 and just 1 and 2 are
        // special, base EQ 1 pairs with user EQ 0 and base EQ 2 with user EQ 1; base EQ 0 is
        // passed over and keeps its values.
        Pxa::TreeItem *userItem = userChannel->child(tag, k);
        if (toBase)
            copyChildren(userItem, baseItem, tags);
        else
            copyChildren(baseItem, userItem, tags);
        ++k;
    }
    // After the loop k is the number of special base items. The user channel must have exactly
    // that many, the count that adaptUserPresetToBasePreset sets and verifyStructure checks.
    checkSpecialCount(userChannel->childCount(tag), k);
}

void copyOutputLimiters(const Pxa::TIAddr &channel, const Pxa::DPreset &user, const Pxa::DPreset &base, bool toBase)
{
    // The three pairs cover the values directly on the output and those of its two limiters, whose
    // items carry a "band-" prefix in the base preset but not in the user preset. Callers test
    // limiter-configurable first, because adaptUserPresetToBasePreset gives the user side these
    // items only when it is set.
    Pxa::TreeItem *userOutput = user.item(channel);
    Pxa::TreeItem *baseOutput = base.item(channel);
    const struct
    {
        Pxa::TreeItem *userItem;
        Pxa::TreeItem *baseItem;
        const QStringList &tags;
    } pairs[] = {
        {userOutput, baseOutput, outputLimitTags()},
        {userOutput->child(QStringLiteral("rmslimiter")), baseOutput->child(QStringLiteral("band-rmslimiter")),
         rmsLimiterTags()},
        {userOutput->child(QStringLiteral("peaklimiter")), baseOutput->child(QStringLiteral("band-peaklimiter")),
         peakLimiterTags()},
    };
    for (const auto &p : pairs) {
        if (toBase)
            copyChildren(p.userItem, p.baseItem, p.tags);
        else
            copyChildren(p.baseItem, p.userItem, p.tags);
    }
}

void applySpecialFilters(const QString &tag, const Pxa::TIAddr &channel, const Pxa::DPreset &user,
                         Pxa::DPreset &base)
{
    copySpecialFilters(tag, channel, user, base, true);
}

void restoreSpecialFilters(const QString &tag, const Pxa::TIAddr &channel, Pxa::DPreset &user,
                           const Pxa::DPreset &base)
{
    copySpecialFilters(tag, channel, user, base, false);
}

bool countsDiffer(const Pxa::DPreset &a, const Pxa::DPreset &b, const QString &tag)
{
    // Compares only the number of inputs or outputs; the EQ and filter counts of a channel are
    // left to checkSpecialCount and verifyStructure.
    return a.childCount(deviceAddress(), tag) != b.childCount(deviceAddress(), tag);
}

} // namespace

UserPresetError::UserPresetError(const QString &message) : Pxa::Exception(message) {}

const QStringList &eqValueTags()
{
    static const QStringList tags{QStringLiteral("eqtype"), QStringLiteral("frequency"), QStringLiteral("gain"),
                                  QStringLiteral("quality"), QStringLiteral("active")};
    return tags;
}

const QStringList &filterValueTags()
{
    static const QStringList tags{QStringLiteral("characteristic"), QStringLiteral("filtertype"),
                                  QStringLiteral("frequency"), QStringLiteral("order"), QStringLiteral("active")};
    return tags;
}

const QStringList &outputLimitTags()
{
    static const QStringList tags{QStringLiteral("impedance"), QStringLiteral("extgain"), QStringLiteral("maxw")};
    return tags;
}

const QStringList &rmsLimiterTags()
{
    static const QStringList tags{QStringLiteral("powerthreshold"), QStringLiteral("timeconstant"),
                                  QStringLiteral("release-rate"), QStringLiteral("active")};
    return tags;
}

const QStringList &peakLimiterTags()
{
    static const QStringList tags{QStringLiteral("powerthreshold"), QStringLiteral("active")};
    return tags;
}

const Pxa::TIBA &channelPatterns()
{
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral("/device/input[*], /device/output[*]"));
    return patterns;
}

const Pxa::TIBA &userValuePatterns()
{
    // Stereo links follow the input values, which matters to restoreDefaultValues: it clears the
    // links first, and they come back only when each input has its own values. The name is in the
    // list too, so applying gives the base the user preset's name, and restoring gives the user
    // preset the base's name.
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral(
        "/device/input[*]/gain, /device/input[*]/mute, /device/input[*]/delay, /device/output[*]/mute, "
        "/device/output[*]/post-fir-delay, /device/output[*]/gain, /device/output[*]/phase-inversion, "
        "/device/stereo-link[*], /device/name"));
    return patterns;
}

const Pxa::TIBA &structurePatterns()
{
    // max-order is part of the structure because baseBiquadIndexes derives the biquads of a filter
    // from it. Gains, frequencies and names are absent, so presets that differ just there still
    // match.
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral(
        "/device/input[*]/inputtype, /device/output[*]/is-special, /device/output[*]/inputtype, "
        "/device/input[*]/eq[*]/is-special, /device/output[*]/eq[*]/is-special, "
        "/device/output[*]/filter[*]/is-special, /device/output[*]/filter[*]/max-order, "
        "/device/hardwareoutput[*]/output-map"));
    return patterns;
}

void adaptUserPresetToBasePreset(Pxa::DPreset &user, const Pxa::DPreset &base)
{
    // All counts come from the base. Inputs and outputs are resized before their own lists, since
    // the loops then address each channel of the user preset by index.
    const int n = base.childCount(deviceAddress(), kInput);
    const int m = base.childCount(deviceAddress(), kOutput);
    qCDebug(lcUserPresets) << "Adapting User Preset to preset" << deviceName(base) << "with" << n << "Inputs";

    user.setChildCount(deviceAddress(), kInput, n);
    // One link fewer than inputs: four inputs give three links, one input gives none, and qMax
    // keeps zero inputs from giving -1.
    user.setChildCount(deviceAddress(), QStringLiteral("stereo-link"), qMax(0, n - 1));
    for (int i = 0; i < n; ++i) {
        const Pxa::TIAddr input = deviceAddress().child(kInput, i);
        const int j = specialCount(base, input, kEq);
        user.setChildCount(input, kEq, j);
        qCDebug(lcUserPresets) << "Setting" << j << "Room EQs on input" << i;
    }

    user.setChildCount(deviceAddress(), kOutput, m);
    for (int o = 0; o < m; ++o) {
        const Pxa::TIAddr p = deviceAddress().child(kOutput, o);
        const bool u = boolAt(base, p.child(kIsSpecial));
        // An output's active value mirrors is-special of the base output. verifyStructure compares
        // the same two and userValuePatterns leaves it out, so it works as part of the shape and
        // not as a user setting.
        user.setValue(p.child(QStringLiteral("active")), u);
        const int j = specialCount(base, p, kEq);
        user.setChildCount(p, kEq, j);
        const int f = specialCount(base, p, kFilter);
        user.setChildCount(p, kFilter, f);
        const bool l = boolAt(base, p.child(kLimiterConfigurable));
        // Each of these is present once or not at all. copyOutputLimiters counts on them when
        // limiter-configurable is set.
        for (const char *tag : {"peaklimiter", "rmslimiter", "impedance", "maxw", "extgain"})
            user.setChildCount(p, QLatin1String(tag), l ? 1 : 0);
        qCDebug(lcUserPresets) << "Setting" << j << "EQs +" << f << "Filters on output" << o
                               << ", userControllable =" << u << ", limitersControllable = " << l;
    }
}

void applyToBasePreset(const Pxa::DPreset &user, Pxa::DPreset &base)
{
    // Checked before anything is written, so a user preset with other channel counts leaves the
    // base untouched.
    if (countsDiffer(user, base, kInput) || countsDiffer(user, base, kOutput))
        throw UserPresetError(QStringLiteral("applyToBasePreset failed due to preset structure mismatch"));
    Pxa::copyValuesByPatterns(&user, &base, userValuePatterns());
    // The channel addresses come from the user preset and are used on both trees, which works
    // because the input and output counts are equal.
    for (const Pxa::TIAddr &c : user.addressesMatching(channelPatterns())) {
        applySpecialFilters(kEq, c, user, base);
        applySpecialFilters(kFilter, c, user, base);
        // Without limiter-configurable an adapted user output has no limiter items to copy from.
        if (isOutput(c) && boolAt(base, c.child(kLimiterConfigurable)))
            copyOutputLimiters(c, user, base, true);
    }
}

void restoreDefaultValues(Pxa::DPreset &user, const Pxa::DPreset &base)
{
    if (countsDiffer(user, base, kInput) || countsDiffer(user, base, kOutput))
        throw UserPresetError(QStringLiteral("restoreDefaultValues failed due to preset structure mismatch"));
    qCDebug(lcUserPresets) << "Restore default values on" << deviceName(user) << "from" << deviceName(base);

    // Unlinked first, so that the input values below reach only their own input.
    for (const Pxa::TIAddr &link :
         user.addressesMatching(Pxa::makeAddressPatternList({"device", "stereo-link", Pxa::AnyIndex})))
        user.setValue(link, false);
    Pxa::copyValuesByPatterns(&base, &user, userValuePatterns());
    for (const Pxa::TIAddr &c : user.addressesMatching(channelPatterns())) {
        restoreSpecialFilters(kEq, c, user, base);
        restoreSpecialFilters(kFilter, c, user, base);
        if (isOutput(c) && boolAt(base, c.child(kLimiterConfigurable)))
            copyOutputLimiters(c, user, base, false);
    }
}

QString verifyStructure(const Pxa::DPreset &user, const Pxa::DPreset &base)
{
    // Channel counts go first, because the loops below take their bounds from the base and use the
    // same indexes on the user preset.
    if (countsDiffer(user, base, kInput))
        return QStringLiteral("verifyStructure: Input number mismatch");
    if (countsDiffer(user, base, kOutput))
        return QStringLiteral("verifyStructure: Output number mismatch");

    const int inputs = base.childCount(deviceAddress(), kInput);
    for (int i = 0; i < inputs; ++i) {
        const Pxa::TIAddr input = deviceAddress().child(kInput, i);
        // The base side counts special EQs only, the user side all of them: a base input with five
        // EQs, two of them special, needs a user input with two.
        if (specialCount(base, input, kEq) != user.childCount(input, kEq))
            return QStringLiteral("verifyStructure: EQ number mismatch on %1").arg(input.toString());
    }

    const int outputs = base.childCount(deviceAddress(), kOutput);
    for (int o = 0; o < outputs; ++o) {
        const Pxa::TIAddr p = deviceAddress().child(kOutput, o);
        const QString where = p.toString();
        if (boolAt(base, p.child(kIsSpecial)) != boolAt(user, p.child(QStringLiteral("active"))))
            return QStringLiteral("verifyStructure: active/user mismatch on %1").arg(where);
        if (specialCount(base, p, kEq) != user.childCount(p, kEq))
            return QStringLiteral("verifyStructure: EQ number mismatch on %1").arg(where);
        if (specialCount(base, p, kFilter) != user.childCount(p, kFilter))
            return QStringLiteral("verifyStructure: Filter number mismatch on %1").arg(where);
        // The flag becomes the expected count, 0 or 1, for each of the five tags below, so a
        // leftover limiter is reported just like a missing one.
        const int l = boolAt(base, p.child(kLimiterConfigurable)) ? 1 : 0;
        const struct
        {
            const char *tag;
            const char *text;
        } limits[] = {
            {"peaklimiter", "verifyStructure: nPeaklimiter mismatch on %1"},
            {"rmslimiter", "verifyStructure: nRmslimiter mismatch on %1"},
            {"impedance", "verifyStructure: nImpedance mismatch on %1"},
            {"maxw", "verifyStructure: nMaxw mismatch on %1"},
            {"extgain", "verifyStructure: nExtgain mismatch on %1"},
        };
        for (const auto &c : limits) {
            if (user.childCount(p, QLatin1String(c.tag)) != l)
                return QString::fromLatin1(c.text).arg(where);
        }
    }
    qCDebug(lcUserPresets) << "Successfully verified preset" << deviceName(user) << "against" << deviceName(base);
    return QString();
}

void setBasePreset(Pxa::DPreset &user, const QString &baseName, int presetIndex)
{
    qCDebug(lcUserPresets) << "Setting base preset name to" << baseName;
    // basePresetAddr reads only preset-idx; the name is stored beside it and takes no part in
    // finding the slot.
    user.setValue(Pxa::TIAddr{"device", "base", "name"}, baseName);
    user.setValue(Pxa::TIAddr{"device", "base", "preset-idx"}, presetIndex);
}

Pxa::PresetInfoList::Index basePresetAddr(const Pxa::DPreset &user)
{
    const int index = user.value(Pxa::TIAddr{"device", "base", "preset-idx"}).toInt();
    // The cast keeps the low eight bits, so indexes 0 to 255 pass unchanged.
    return Pxa::PresetInfoList::Index(quint8(index), false, 0);
}

bool hasSameStructure(const Pxa::DPreset &a, const Pxa::DPreset &b)
{
    return a.presetTypeId() == b.presetTypeId() && Pxa::presetsEqualAt(&a, &b, structurePatterns());
}

void normalizeThroughBinary(Pxa::DPreset &preset, const DCRUniversal &repo)
{
    // The preset is encoded, decoded into a new one and copied back, so it ends with the values as
    // the binary form holds them. The caller's object stays the same and only its contents are
    // replaced; the decoded preset is freed on return.
    const Pxa::BinaryConverter *converter = repo.binaryConverter();
    const QByteArray image = converter->binaryFromPreset(preset);
    std::unique_ptr<Pxa::DPreset> fresh(converter->presetFromBinary(image));
    // An image carries no context: the preset read from it has none, and the
    // link to the base preset (and every other context value) would be lost.
    // The preset keeps its own context through the copy, so that whoever
    // reacts to the change already sees it.
    preset.copyFrom(*fresh, fresh->context().isNull());
}

bool hasUserInput(const Pxa::DPreset &preset)
{
    static const Pxa::TIBA pattern = Pxa::makeAddressPatternList({"device", "input", Pxa::AnyIndex, "inputtype"});
    for (const QVariant &v : Pxa::valuesMatching(&preset, pattern)) {
        // One matching input is enough: input types 5 and 17 give true at the second, while 5 and
        // 6 give false. A preset without inputs gives false as well.
        switch (v.toInt()) {
        case 0:
        case 1:
        case 2:
        case 17:
        case 18:
        case 19:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace Pup
} // namespace Pxl
