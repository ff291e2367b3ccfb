#include "pxa/converter/presetimagemappers.h"

#include "pxa/zorbin/zorbinpresetbinaryfilemapper.h"
#include "pxa/zorbin/zorbinuserpresetbinaryfilemapper.h"
#include "pxa/daglobalbin/daglobalbinpresetbinaryfilemapper.h"
#include "pxa/daxoverbin/daxoverbinpresetbinaryfilemapper.h"
#include "pxa/geskbin/geskbinpresetbinaryfilemapper.h"
#include "pxa/rqbin/rqbinpresetbinaryfilemapper.h"

namespace Pxa {

BinaryMapperBase *createPresetImageMapper(int presetTypeId, PresetDescription *description)
{
    if (!description)
        return nullptr;
    switch (presetTypeId) {
    case 250:
    case 251:
    case 360:
        return new RqBin::PresetBinaryFileMapper(description);
    case 252:
        return new GeskBin::PresetBinaryFileMapper(description);
    case 4000:
        return new DAXoverBin::PresetBinaryFileMapper(description);
    case 4001:
        return new DAGlobalBin::PresetBinaryFileMapper(description);
    case 6401:
    case 6500:
        return new ZorBin::PresetBinaryFileMapper(description);
    case 6501:
        return new ZorBin::UserPresetBinaryFileMapper(description);
    default:
        return nullptr;
    }
}

} // namespace Pxa
