/*
 * Works out and edits which input of an amplifier preset feeds which outputs. The link is stored
 * only on the output side, as its input-ref, so questions about an input are answered by scanning
 * the refs of the outputs. The queries load those refs into a plain vector whose position is the
 * output number, and the edits compute on such vectors before they write to the preset. Giving an
 * input a speaker preset runs from copySpeakerPreset through assignSpeakerPresetOutputs, which
 * picks a group of outputs, to assignOutputsToInput and releaseOutputs. Edits that remove or
 * reorder inputs must also renumber the refs, since a ref is a bare position among the inputs.
 */
#include "pxl/routing/channelrouting.h"

#include <QStringList>

#include <algorithm>

#include "pxa/preset/dpreset.h"
#include "pxa/presetlist/xoverpresetinfoprovider.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

constexpr int GlobalPresetTypeId = 4001;
constexpr int ChannelPresetTypeId = 4003;

const Pxa::TIBA &inputSoloPatterns()
{
    // Parsed on the first call and then shared by later calls; the other address functions with a
    // static local work the same way.
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral("/device/input[*]/solo"));
    return patterns;
}

const Pxa::TIBA &speakerPresetRefPatterns()
{
    static const Pxa::TIBA patterns =
        Pxa::parseAddressPatterns(QStringLiteral("/device/input[*]/speaker-preset-ref"));
    return patterns;
}

const Pxa::TIAddr &deviceAddr()
{
    static const Pxa::TIAddr address{"device"};
    return address;
}

// The index of the address's last part: the input's number for an input address.
int lastIndex(const Pxa::TIAddr &address)
{
    // The address must not be empty, as its size minus one would then be -1. A caller that accepts
    // an empty address has to test for it first, as removeUnusedInputs does.
    return address.at(address.size() - 1).index;
}

// Element o is the input-ref of output o. The callers rely on this when they turn positions in the
// vector into output numbers or letters.
QVector<int> inputRefs(const Pxa::DPreset &preset)
{
    return intValuesAt(preset, outputInputRefPatterns());
}

bool boolAt(const Pxa::DPreset &preset, const Pxa::TIAddr &address)
{
    return preset.value(address).toBool();
}

// A group of outputs that the input can take: every output of the group exists
// and is free or already the input's, and no output outside the group is the
// input's.
bool groupFitsFreeOutputs(const QVector<int> &refs, const QVector<int> &group, int input)
{
    // The group is checked against the real number of outputs first, so a preset with two outputs
    // rejects {2, 3}.
    for (int o : group) {
        if (o < 0 || o >= refs.size())
            return false;
    }
    for (int o = 0; o < refs.size(); ++o) {
        const int ref = refs.at(o);
        if (group.contains(o)) {
            if (ref != NoInputRef && ref != input)
                return false;
        } else if (ref == input) {
            // Taking the group would split the input's outputs. With refs {1, 255, 255, 255},
            // input 1 may take {0, 1} but not {2, 3}, because output 0 is already its own.
            return false;
        }
    }
    return true;
}

} // namespace

const Pxa::TIBA &outputInputRefPatterns()
{
    static const Pxa::TIBA patterns = Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/input-ref"));
    return patterns;
}

int inputCount(const Pxa::DPreset &preset)
{
    return preset.childCount(deviceAddr(), QStringLiteral("input"));
}

int unassignedOutputCount(const Pxa::DPreset &preset)
{
    return indexesOf(inputRefs(preset), NoInputRef).size();
}

int outputCountOfInput(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress)
{
    return indexesOf(inputRefs(preset), lastIndex(inputAddress)).size();
}

QMap<int, Pxa::TIAddr> outputAddrsByComponentChannel(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress)
{
    const int input = lastIndex(inputAddress);
    QMap<int, Pxa::TIAddr> outputs;
    const int count = outputCount(preset);
    for (int o = 0; o < count; ++o) {
        const Pxa::TIAddr output = outputAddr(o);
        if (preset.value(output.child(QStringLiteral("input-ref"))).toInt() != input)
            continue;
        const int channel = preset.value(output.child(QStringLiteral("speaker-component-channel-id"))).toInt();
        // Inserting replaces an earlier output with the same channel id, so the map can hold fewer
        // entries than outputCountOfInput reports.
        outputs.insert(channel, output);
    }
    return outputs;
}

// Counts outputs without looking at their position, so true does not promise that
// assignSpeakerPresetOutputs finds a group. With refs {255, 0, 1, 255}, input 2 has two free
// outputs, yet neither {0, 1} nor {2, 3} fits.
bool hasFreeOutputsFor(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress, int n)
{
    const int input = lastIndex(inputAddress);
    const QVector<int> refs = inputRefs(preset);
    const auto available = std::count_if(refs.cbegin(), refs.cend(),
                                         [input](int ref) { return ref == NoInputRef || ref == input; });
    return available >= n;
}

QList<Pxa::TIAddr> unusedInputs(const Pxa::DPreset &preset)
{
    QList<Pxa::TIAddr> inputs;
    for (int i : missingIndexes(inputRefs(preset), inputCount(preset)))
        inputs.append(Pxa::inputAddress(i));
    return inputs;
}

// Output 0 gives "A" and output 3 gives "D". The index is not checked, so values above 25 run past
// "Z".
QString outputLetter(int outputIndex)
{
    return QString(QChar(QLatin1Char('A').unicode() + outputIndex));
}

QString outputLabelsForInput(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress)
{
    const QVector<int> refs = inputRefs(preset);
    QStringList labels;
    for (int o : indexesOf(refs, lastIndex(inputAddress)))
        labels << outputLetter(o);
    return labels.join(QLatin1Char('/'));
}

QVector<Pxa::XoverPresetInfoList::Key> usedInputSpeakerPresetKeys(const Pxa::DPreset &preset)
{
    const QVector<int> refs = inputRefs(preset);
    QVector<Pxa::XoverPresetInfoList::Key> keys;
    const QList<Pxa::TreeItem *> items = preset.itemsMatching(speakerPresetRefPatterns());
    for (const Pxa::TreeItem *item : items) {
        // The ref item carries no input number, so the number is the position of its parent, the
        // input item.
        const int input = item->parentItem()->indexAmongSiblings();
        // Keys are not made unique: two used inputs with the same speaker preset give two equal
        // keys.
        if (refs.contains(input))
            keys.append(speakerPresetKey(item));
    }
    return keys;
}

// For a free output the result is the address of input 255, which names no real input, so callers
// need to rule out NoInputRef before they read from it.
Pxa::TIAddr inputAddrOfOutput(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    return Pxa::inputAddress(preset.value(outputAddress.child(QStringLiteral("input-ref"))).toInt());
}

Pxa::TIAddr ampChannelContextAddr(const Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    const int amp = preset.value(outputAddress.child(QStringLiteral("amp-ref"))).toInt();
    const int channel = preset.value(outputAddress.child(QStringLiteral("amp-channel"))).toInt();
    return contextAddr().child(QStringLiteral("amp-ref"), amp).child(QStringLiteral("amp-channel"), channel);
}

Pxa::XoverPresetInfoList::Key speakerPresetKey(const Pxa::TreeItem *speakerPresetRef)
{
    // The values are matched to the key's fields by position. All three are strings, so a swapped
    // pair would still compile and simply name another preset.
    return Pxa::XoverPresetInfoList::Key{
        speakerPresetRef->childValue(QStringLiteral("preset-id")).toString(),
        speakerPresetRef->childValue(QStringLiteral("speaker-component-id")).toString(),
        speakerPresetRef->childValue(QStringLiteral("product-line-id")).toString()};
}

// Combines three levels: a solo on any input, the solo and mute of this input, and those of its
// outputs. An input mute is reported in inputMuted and counts in outputSilenced, but it does not
// set silenced.
ChannelMuteSoloState channelMuteSoloState(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress)
{
    const QMap<int, Pxa::TIAddr> outputs = outputAddrsByComponentChannel(preset, inputAddress);

    const bool anyInputSolo = Pxa::testValuesMatching(&preset, inputSoloPatterns(),
                                                      [](const QVariant &value) { return value.toBool(); });
    const bool inputSolo = boolAt(preset, inputAddress.child(QStringLiteral("solo")));
    const bool inputMute = boolAt(preset, inputAddress.child(QStringLiteral("mute")));
    // A soloed input is not silenced by further solos on other inputs.
    const bool soloElsewhere = anyInputSolo && !inputSolo;

    bool anyOutputMute = false;
    bool anyOutputSolo = false;
    bool someOutputUnsoloed = false;
    for (const Pxa::TIAddr &output : outputs) {
        anyOutputMute = anyOutputMute || boolAt(preset, output.child(QStringLiteral("mute")));
        const bool solo = boolAt(preset, output.child(QStringLiteral("solo")));
        anyOutputSolo = anyOutputSolo || solo;
        someOutputUnsoloed = someOutputUnsoloed || !solo;
    }

    ChannelMuteSoloState state;
    // A solo among the outputs silences the channel only when at least one of its outputs lacks
    // it; with all of them soloed nothing is cut off.
    state.silenced = soloElsewhere || anyOutputMute || (anyOutputSolo && someOutputUnsoloed);
    state.inputMuted = inputMute;
    // Without outputs both vectors stay empty. The return is also needed because lastKey must not
    // be called on an empty map.
    if (outputs.isEmpty())
        return state;

    // Ids without an output of the channel count as silenced and muted.
    const int highest = outputs.lastKey();
    // The vectors are indexed by channel id, not by output. Ids 0 and 2 give three elements, and
    // element 1 keeps the true set here.
    state.outputSilenced.fill(true, highest + 1);
    state.outputMuted.fill(true, highest + 1);
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        // A negative id has no place in the vectors.
        if (it.key() < 0)
            continue;
        const bool solo = boolAt(preset, it.value().child(QStringLiteral("solo")));
        // With channels 0 and 1 and only channel 1 soloed, this gives true for 0 and false for 1,
        // provided the input is neither muted nor silenced by another solo.
        state.outputSilenced[it.key()] = inputMute || soloElsewhere || (anyOutputSolo && !solo);
        state.outputMuted[it.key()] = boolAt(preset, it.value().child(QStringLiteral("mute")));
    }
    return state;
}

bool hasNoZeroByte(const QVector<bool> &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](bool value) { return value; });
}

QVector<int> indexesOf(const QVector<int> &values, int value)
{
    QVector<int> positions;
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i) == value)
            positions.append(i);
    }
    return positions;
}

// Values outside 0 to n - 1, such as NoInputRef, and duplicates have no effect: {1, 1, 255, 0}
// with n = 4 gives {2, 3}.
QVector<int> missingIndexes(const QVector<int> &values, int n)
{
    QVector<int> missing;
    for (int i = 0; i < n; ++i) {
        if (!values.contains(i))
            missing.append(i);
    }
    return missing;
}

QVector<int> integerRange(int a, int b)
{
    QVector<int> range;
    for (int i = a; i < b; ++i)
        range.append(i);
    return range;
}

// Pairs start at output 0 or 2 and a group of three starts at 0, so adjacent outputs such as {1,
// 2} are never offered. A count of 0 or above 4 has no group, which makes
// assignSpeakerPresetOutputs fail.
QVector<QVector<int>> outputGroupsForChannelCount(int n)
{
    switch (n) {
    case 1:
        return {{0}, {1}, {2}, {3}};
    case 2:
        return {{0, 1}, {2, 3}};
    case 3:
        return {{0, 1, 2}};
    case 4:
        return {{0, 1, 2, 3}};
    default:
        return {};
    }
}

std::unique_ptr<Pxa::DPreset> createDefaultAmp2GlobalPreset(const Pxa::DeviceConfigRepo &registry)
{
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(GlobalPresetTypeId));
    // The counts come before the loop because the outputs it writes to have to exist. With a
    // single amplifier, every amp-ref is 0.
    preset->setChildCount(deviceAddr(), QStringLiteral("amp"), 1);
    preset->setChildCount(deviceAddr(), QStringLiteral("input"), 4);
    preset->setChildCount(deviceAddr(), QStringLiteral("output"), 4);
    for (int o = 0; o < 4; ++o) {
        preset->setValue(outputAddr(o).child(QStringLiteral("amp-ref")), 0);
        preset->setValue(outputAddr(o).child(QStringLiteral("amp-channel")), o);
    }
    return preset;
}

std::unique_ptr<Pxa::DPreset> createChannelPreset(const Pxa::DPreset &source, const Pxa::TIAddr &inputAddress,
                                                  const Pxa::DeviceConfigRepo &registry)
{
    std::unique_ptr<Pxa::DPreset> preset(registry.createPreset(ChannelPresetTypeId));
    // A clone is appended, so the source keeps its own input and later edits of the channel preset
    // do not reach it.
    preset->deviceItem()->appendChild(source.item(inputAddress)->clone());
    return preset;
}

// The order of the list decides the channel: outputs {2, 3} for input 1 give output 2 channel 0
// and output 3 channel 1. With mute false, an existing mute is left as it is, not cleared.
void assignOutputsToInput(Pxa::DPreset &preset, int inputIndex, const QVector<int> &outputs, bool mute)
{
    for (int k = 0; k < outputs.size(); ++k) {
        const Pxa::TIAddr output = outputAddr(outputs.at(k));
        preset.setValue(output.child(QStringLiteral("speaker-component-channel-id")), k);
        preset.setValue(output.child(QStringLiteral("input-ref")), inputIndex);
        if (mute)
            preset.setValue(output.child(QStringLiteral("mute")), true);
    }
}

// A freed output goes back to channel id 0 and NoInputRef but keeps its mute, solo and amplifier
// channel.
void releaseOutputs(Pxa::DPreset &preset, const QVector<int> &outputs, const QVector<int> &keep)
{
    for (int o : outputs) {
        if (keep.contains(o))
            continue;
        const Pxa::TIAddr output = outputAddr(o);
        preset.setValue(output.child(QStringLiteral("speaker-component-channel-id")), 0);
        preset.setValue(output.child(QStringLiteral("input-ref")), NoInputRef);
    }
}

// False does not mean unchanged: when no group is chosen, the outputs the input had are still
// released and it ends up with none.
bool assignSpeakerPresetOutputs(Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress,
                                const Pxa::XoverPresetInfoList::Info &info, bool mute)
{
    const int input = lastIndex(inputAddress);
    const QVector<int> refs = inputRefs(preset);
    const QVector<int> current = indexesOf(refs, input);
    const QVector<QVector<int>> groups = outputGroupsForChannelCount(info.channelCategories.size());

    // An input keeps outputs it already has; otherwise it takes free ones.
    QVector<int> chosen;
    // Looks for a group that lies wholly within the present outputs. An input on 0 to 3 that now
    // needs two channels keeps {0, 1}, and 2 and 3 are freed below.
    const auto kept = std::find_if(groups.cbegin(), groups.cend(), [&current](const QVector<int> &group) {
        return std::all_of(group.cbegin(), group.cend(), [&current](int o) { return current.contains(o); });
    });
    if (kept != groups.cend()) {
        chosen = *kept;
    } else {
        // Reached when the present outputs do not cover a group. An input on {0, 1} that now needs
        // three channels gets {0, 1, 2} if output 2 is free.
        const auto free = std::find_if(groups.cbegin(), groups.cend(), [&refs, input](const QVector<int> &group) {
            return groupFitsFreeOutputs(refs, group, input);
        });
        if (free != groups.cend())
            chosen = *free;
    }

    assignOutputsToInput(preset, input, chosen, mute);
    releaseOutputs(preset, current, chosen);
    return !chosen.isEmpty();
}

// Builds a permutation of the inputs in which position k holds the input for output k. Refs {1, 1,
// 255, 0} give the order {1, 3, 2, 0}: output 0 keeps input 1, outputs 1 and 2 receive the spare
// inputs 3 and 2, and output 3 keeps input 0.
QVector<int> alignInputsToOutputs(Pxa::DPreset &preset)
{
    const QVector<int> refs = inputRefs(preset);
    const int n = refs.size();
    // Brings the inputs to one per output first, so that the order built below names each existing
    // input exactly once.
    preset.setChildCount(deviceAddr(), QStringLiteral("input"), n);

    // Every output whose input is out of range or already taken gets one of the
    // inputs that no output names. There are exactly as many of those as such
    // outputs, so the supply never runs out.
    QVector<int> unused = missingIndexes(refs, n);
    QVector<int> order;
    order.reserve(n);
    for (int k = 0; k < n; ++k) {
        int input = refs.at(k);
        if ((input < 0 || input >= n || order.contains(input)) && !unused.isEmpty())
            input = unused.takeLast();
        order.append(input);
    }

    preset.item(deviceAddr())->reorderChildren(QStringLiteral("input"), order);

    const QList<Pxa::TreeItem *> refItems = preset.itemsMatching(outputInputRefPatterns());
    for (int k = 0; k < n && k < refItems.size(); ++k) {
        const int former = refs.at(k);
        // Refs follow their former input to its new position; they are not set to k. In the
        // example they become {0, 0, 255, 3}: both outputs of former input 1 still share it, and
        // the free output stays free.
        if (former >= 0 && former < n)
            refItems.at(k)->setValue(order.indexOf(former));
    }
    return order;
}

// The input keeps its number, so the refs to other inputs need no change. The outputs it fed lose
// only their input-ref; their channel id and mute stay.
void resetInput(Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress)
{
    const int input = lastIndex(inputAddress);
    preset.item(inputAddress.parent())->resetChild(QStringLiteral("input"), input);
    const QList<Pxa::TreeItem *> refItems = preset.itemsMatching(outputInputRefPatterns());
    for (Pxa::TreeItem *item : refItems) {
        if (item->value().toInt() == input)
            item->setValue(NoInputRef);
    }
}

// Refs are renumbered first and the inputs removed afterwards. With four inputs and refs {3, 255,
// 1, 3}, inputs 0 and 2 are unused. If 2 is to be kept, only 0 goes: the refs become {2, 255, 0,
// 2} and the kept input moves to 1.
Pxa::TIAddr removeUnusedInputs(Pxa::DPreset &preset, const Pxa::TIAddr &keep)
{
    const QList<Pxa::TreeItem *> refItems = preset.itemsMatching(outputInputRefPatterns());
    QVector<int> refs;
    refs.reserve(refItems.size());
    for (const Pxa::TreeItem *item : refItems)
        refs.append(item->value().toInt());
    QVector<int> unused = missingIndexes(refs, inputCount(preset));

    // The number of removed inputs below (or, with orEqual, not above) an input.
    const auto removedBefore = [&unused](int input, bool orEqual) {
        return int(std::count_if(unused.cbegin(), unused.cend(),
                                 [input, orEqual](int u) { return orEqual ? u <= input : u < input; }));
    };

    Pxa::TIAddr kept = keep;
    if (!kept.isEmpty()) {
        const int input = lastIndex(kept);
        unused.removeAll(input);
        kept = kept.withLastIndex(input - removedBefore(input, false));
    }

    if (!unused.isEmpty()) {
        for (Pxa::TreeItem *item : refItems) {
            const int ref = item->value().toInt();
            // Without this test a free output's 255 would be shifted like an input number and turn
            // into 254 after one removal.
            if (ref == NoInputRef)
                continue;
            const int shift = removedBefore(ref, true);
            if (shift > 0)
                item->setValue(ref - shift);
        }
        // Goes from the highest number down, so that a removal does not move the inputs still to
        // be removed.
        for (auto it = unused.crbegin(); it != unused.crend(); ++it)
            Pxa::removePresetItem(&preset, Pxa::inputAddress(*it));
    }
    return kept;
}

void setSpeakerPresetRef(Pxa::DPreset &preset, const Pxa::TIAddr &speakerPresetRefAddress,
                         const Pxa::XoverPresetInfoList::Key &key)
{
    preset.setValue(speakerPresetRefAddress.child(QStringLiteral("product-line-id")), key.productLineId);
    preset.setValue(speakerPresetRefAddress.child(QStringLiteral("speaker-component-id")), key.speakerComponentId);
    preset.setValue(speakerPresetRefAddress.child(QStringLiteral("preset-id")), key.presetId);
}

void copyChannelEq(const Pxa::DPreset &source, const Pxa::TIAddr &sourceChannel, Pxa::DPreset &target,
                   const Pxa::TIAddr &targetChannel)
{
    Pxa::copyChildItems(&source, sourceChannel, &target, targetChannel, QStringLiteral("eq"));
    const QString bypass = QStringLiteral("bypass-eq");
    // The bypass is a value of its own beside the eq items, so copying those does not bring it
    // along.
    target.setValue(targetChannel.child(bypass), source.value(sourceChannel.child(bypass)));
}

// The speaker preset ref is copied before the outputs are assigned. On false the target input
// therefore already names the new speaker preset, but has no outputs.
bool copySpeakerPreset(const Pxa::DPreset &source, const Pxa::TIAddr &sourceInput, Pxa::DPreset &target,
                       const Pxa::TIAddr &targetInput, const Pxa::XoverPresetInfoProvider &provider)
{
    const QString tag = QStringLiteral("speaker-preset-ref");
    // Looked up before anything is written, so the target is still untouched if the lookup throws.
    const Pxa::XoverPresetInfoList::Info info =
        provider.xoverPresetInfo(speakerPresetKey(source.item(sourceInput.child(tag))));
    Pxa::copyChildItems(&source, sourceInput, &target, targetInput, tag);
    return assignSpeakerPresetOutputs(target, targetInput, info, false);
}

} // namespace Pxl
