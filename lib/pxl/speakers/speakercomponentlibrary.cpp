#include "pxl/speakers/speakercomponentlibrary.h"

namespace Pxl {

SpeakerComponentLibrary::~SpeakerComponentLibrary() = default;

bool SpeakerComponentLibrary::hasFilter(const QString &definitionId, const QString &name)
{
    return name == QLatin1String("bypass") || name.startsWith(QLatin1Char('$')) || filter(definitionId, name);
}

} // namespace Pxl
