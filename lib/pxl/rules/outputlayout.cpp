#include "pxl/rules/outputlayout.h"

#include "pxa/preset/dpreset.h"

namespace Pxl {

bool isPhysicalOutput(const Pxa::TreeItem *output)
{
    return false;
}

bool isPhysicalOutputAt(const Pxa::DPreset &preset, int i)
{
    return false;
}

bool isOutputOff(const Pxa::DPreset &preset, int i)
{
    return false;
}

int physicalOutputCount(const Pxa::DPreset &preset)
{
    return 0;
}

int leadingVirtualOutputCount(const Pxa::DPreset &preset)
{
    return 0;
}

int trailingVirtualOutputCount(const Pxa::DPreset &preset)
{
    return 0;
}

QSet<int> userInputIdFamily(int inputType)
{
    return {};
}

QSet<int> inputSourceSet(int inputType)
{
    return {};
}

bool inputTypesCompatible(const Pxa::DPreset &preset, const Pxa::TIAddr &a, const Pxa::TIAddr &b)
{
    return false;
}

QList<Pxa::TIAddr> crossoverFirAddressPair(const QString &tag, int a, int b)
{
    return {};
}

QString channelLabel(const Pxa::DPreset &preset, const Pxa::TIAddr &channel)
{
    return {};
}

QString inputChannelLabel(const Pxa::DPreset &preset, int i)
{
    return {};
}

QString outputChannelLabel(const Pxa::DPreset &preset, int i)
{
    return {};
}

QString shortOutputChannelLabel(const Pxa::DPreset &preset, int i)
{
    return {};
}

void addPhysicalOutput(Pxa::DPreset &preset)
{
}

void appendVirtualOutput(Pxa::DPreset &preset)
{
}

void prependVirtualOutput(Pxa::DPreset &preset)
{
}

void removePhysicalOutput(Pxa::DPreset &preset)
{
}

void removeLastOutput(Pxa::DPreset &preset)
{
}

void removeFirstOutput(Pxa::DPreset &preset)
{
}

void setPhysicalOutputCount(Pxa::DPreset &preset, int n)
{
}

void resetOutputMap(Pxa::DPreset &preset)
{
}

void reapplyOutputRules(Pxa::DPreset &preset)
{
}

void reapplyPresetRules(Pxa::DPreset &preset)
{
}

} // namespace Pxl
