#pragma once

#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxl/deviceinfo/inputsourcenames.h"

// The textual ids of the routing ports of a scenario, their display names,
// the classes of inputs and the kinds of outputs, and which output may feed
// which input. Port ids are dot-separated, with decimal numbers:
// "component.<c>" / "component.<c>.<e>", "system", "hwi.<input type code>",
// "hwo.<n>", "amp.<n>" and "vm.direct".
namespace Pxl {

// Output port kinds.
enum OutputPortKind { AmplifierOrHardwareOutput = 0, MatrixDirectOutput = 1, OtherOutput = 2 };

QStringList componentIds(int componentIndex, int elementCount);
QString systemId();
QString hardwareInputId(int inputTypeCode);
QString hardwareOutputId(int n);
QString amplifierOutputId(int n);
QString matrixDirectOutputId();

// The class of an input port: ComponentInput for "component..." ports, the
// class of the input type for "hwi.<code>" (inputClassForInputType),
// undetermined otherwise.
int inputClassOfPortId(const QString &inputPortId);
int portKind(const QString &outputPortId);
bool isRoutingCompatible(int inputClass, int outputKind);

// What names the outputs of a loudspeaker system's components: the category
// of its speaker-system description and, by category, its components' kinds
// and display names (0; 2 uses the first), the display names of its cluster
// setup's elements (1) or its device name (3 and 4).
struct ComponentNameRecord
{
    QString kind;
    QString displayName;
};

struct SystemOutputNaming
{
    int category = -1;
    QVector<ComponentNameRecord> components;
    QStringList clusterElementNames;
    QString deviceName;
};

QString componentOutputName(const SystemOutputNaming &system, int componentIndex);
// The name shown for a port; system is the loudspeaker system whose port it
// is, null for any other object.
QString portDisplayName(const QString &portId, const QString &fallback, const SystemOutputNaming *system);

// An amplifier as the input classification needs it.
struct FeedingAmplifier
{
    int id = -1;
    QString name;
    bool fixed = false;
    int dspId = -1;
    bool hasPreset = false;
    // The amplifier's user-input setting (the source kind that a
    // "Device Setting" input stands for).
    int userInput = 0;
};

// A channel of an amplifier that drives an output: its tree address, the value
// of its "inputtype" item in the amplifier's preset and the input code the
// amplifier names for it.
struct DrivingChannel
{
    QString channel;
    int inputType = 16;
    int inputCode = 16;
};

// One input port of a scenario object and the routing row that feeds it.
struct RoutedInput
{
    bool routed = false;
    bool fromAmplifier = false;
    FeedingAmplifier amplifier;
    QVector<DrivingChannel> channels;
};

struct FeedingChannel
{
    FeedingAmplifier amplifier;
    DrivingChannel channel;
};

int inputClassOfAmpChannel(const FeedingAmplifier &amplifier, const DrivingChannel &channel);
// The channels that feed an object through its inputs in order; empty when
// any input is unrouted, fed by something other than an amplifier, or by a
// fixed amplifier or one without a DSP.
QVector<FeedingChannel> feedingChannels(const QVector<RoutedInput> &inputs);
int inputClassOfObject(const QVector<FeedingChannel> &channels);
// The inputs (input code combined with the user input) by amplifier id.
QMultiMap<int, int> inputIdsByAmplifier(const QVector<FeedingChannel> &channels);

} // namespace Pxl
