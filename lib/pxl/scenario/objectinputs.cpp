#include "pxl/scenario/objectinputs.h"

#include "pxa/preset/dpreset.h"
#include "pxl/scenario/amplifiergenericobject.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/routingmodel.h"
#include "pxl/scenario/routingobject.h"

namespace Pxl {

QVector<RoutedInput> routedInputsOf(DeviceObject *object)
{
    QVector<RoutedInput> inputs;
    DevicesModel *devices = object ? object->devicesModel() : nullptr;
    RoutingModel *routing = devices ? devices->routingModel() : nullptr;
    if (!object)
        return inputs;
    for (const QString &port : object->inputPorts()) {
        RoutedInput input;
        RoutingObject *row = routing ? routing->routingForInPort(object, port) : nullptr;
        DeviceObject *source = row ? row->outDevice() : nullptr;
        input.routed = source != nullptr;
        auto *amplifier = qobject_cast<AmplifierGenericObject *>(source);
        if (amplifier) {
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
        }
        inputs.append(input);
    }
    return inputs;
}

int inputClassOfObject(DeviceObject *object)
{
    return inputClassOfObject(feedingChannels(routedInputsOf(object)));
}

QMultiMap<int, int> inputIdsByAmplifier(DeviceObject *object)
{
    return inputIdsByAmplifier(feedingChannels(routedInputsOf(object)));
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
