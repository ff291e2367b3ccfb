#include "pxl/scenario/objectinputs.h"

#include <QSet>

#include "pxa/preset/dpreset.h"
#include "pxl/deviceinfo/inputsourcenames.h"
#include "pxl/scenario/amplifiergenericobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/routingobject.h"

namespace Pxl {

namespace {

// The input that a routing row feeds: its source and, from an amplifier, the
// channels of the amplifier's reference preset that drive the row's output.
RoutedInput routedInputOfRow(RoutingObject *row)
{
    RoutedInput input;
    DeviceObject *source = row ? row->outDevice() : nullptr;
    input.routed = source != nullptr;
    auto *amplifier = qobject_cast<AmplifierGenericObject *>(source);
    if (!amplifier)
        return input;
    input.fromAmplifier = true;
    input.amplifier.id = amplifier->id();
    input.amplifier.name = amplifier->name();
    input.amplifier.fixed = amplifier->isFixed();
    input.amplifier.dspId = amplifier->dspId();
    Pxa::DPreset *reference = amplifier->referencePreset();
    input.amplifier.hasPreset = reference != nullptr;
    input.amplifier.userInput = amplifier->userInput();
    for (const AmplifierGenericObject::Source &driving : amplifier->outputSources(row->outPortId())) {
        DrivingChannel channel;
        channel.channel = driving.first.toString();
        const Pxa::TIAddr type = driving.first.child(QStringLiteral("inputtype"));
        channel.inputType = reference && reference->exists(type) ? reference->value(type).toInt() : 16;
        channel.inputCode = driving.second;
        input.channels.append(channel);
    }
    return input;
}

} // namespace

QVector<RoutedInput> routedInputsOf(DeviceObject *object)
{
    QVector<RoutedInput> inputs;
    DevicesModel *devices = object ? object->devicesModel() : nullptr;
    RoutingModel *routing = devices ? devices->routingModel() : nullptr;
    if (!object)
        return inputs;
    for (const QString &port : object->inputPorts())
        inputs.append(routedInputOfRow(routing ? routing->routingForInPort(object, port) : nullptr));
    return inputs;
}

QMultiMap<int, int> feedingAmplifierInputs(DeviceObject *object)
{
    QMultiMap<int, int> feeding;
    DevicesModel *devices = object ? object->devicesModel() : nullptr;
    RoutingModel *routing = devices ? devices->routingModel() : nullptr;
    QVector<RoutedInput> pending = routedInputsOf(object);
    QSet<QPair<int, int>> seen;
    while (!pending.isEmpty()) {
        const RoutedInput input = pending.takeFirst();
        // An input that nothing feeds, or a source without a DSP, leaves the
        // other inputs as they are.
        if (!input.routed || !input.fromAmplifier || input.amplifier.fixed || input.amplifier.dspId < 0)
            continue;
        DeviceObject *amplifier = devices ? devices->deviceObjectAt(devices->rowOfId(input.amplifier.id)) : nullptr;
        for (const DrivingChannel &channel : input.channels) {
            const int id = combinedUserInputId(channel.inputCode, input.amplifier.userInput);
            if (seen.contains({input.amplifier.id, id}))
                continue;
            seen.insert({input.amplifier.id, id});
            feeding.insert(input.amplifier.id, id);
            // One hop up: what feeds that input of the amplifier.
            if (RoutingObject *row = routing && amplifier ? routing->routingForInPort(amplifier, hardwareInputId(id))
                                                          : nullptr)
                pending.append(routedInputOfRow(row));
        }
    }
    return feeding;
}

int inputClassOfObject(DeviceObject *object)
{
    return inputClassOfObject(feedingChannels(routedInputsOf(object)));
}

QVector<QPair<AmplifierGenericObject *, Pxa::TIAddr>> dspChannelsOfSpeaker(DeviceObject *object)
{
    QVector<QPair<AmplifierGenericObject *, Pxa::TIAddr>> channels;
    DevicesModel *devices = object ? object->devicesModel() : nullptr;
    if (!devices)
        return channels;
    for (const FeedingChannel &feeding : feedingChannels(routedInputsOf(object))) {
        auto *amplifier =
            qobject_cast<AmplifierGenericObject *>(devices->deviceObjectAt(devices->rowOfId(feeding.amplifier.id)));
        if (!amplifier)
            return {};
        const QPair<AmplifierGenericObject *, Pxa::TIAddr> channel{amplifier,
                                                                   Pxa::TIAddr::fromString(feeding.channel.channel)};
        if (!channels.contains(channel))
            channels.append(channel);
    }
    return channels;
}

} // namespace Pxl
