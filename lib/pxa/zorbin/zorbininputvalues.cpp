#include "pxa/zorbin/zorbininputvalues.h"

#include "pxa/image/binarymapperbase.h"
#include "pxa/tree/treeitem.h"

namespace ZorBin {

bool writeInputValue(const Pxa::TreeItem *child, InputBlock view)
{
    const QString tag = child->xmlTag();
    if (tag == QLatin1String("delay"))
        view.setDelay(Pxa::BinaryMapperBase::binaryOf(child));
    else if (tag == QLatin1String("gain"))
        view.setGain(Pxa::BinaryMapperBase::binaryOf(child));
    else if (tag == QLatin1String("mute"))
        view.setMute(child->value().toBool());
    else if (tag == QLatin1String("phase-inversion"))
        view.setPhaseInversion(child->value().toBool());
    else if (tag == QLatin1String("inputtype"))
        view.setInputType(Pxa::BinaryMapperBase::binaryOf(child));
    else
        return false;
    return true;
}

} // namespace ZorBin
