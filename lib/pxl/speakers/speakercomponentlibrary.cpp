/*
 * Supplies the default answers of the library interface: hasFilter accepts the reserved names
 * before it asks filter, and cabinet parses the bytes from archiveFile into a newly made drawing
 * at each call.
 */
#include "pxl/speakers/speakercomponentlibrary.h"

#include "pxa/json/jsonfile.h"
#include "pxl/geometry/geomjsonrenderer.h"

namespace Pxl {

SpeakerComponentLibrary::~SpeakerComponentLibrary() = default;

bool SpeakerComponentLibrary::hasFilter(const QString &definitionId, const QString &name)
{
    return name == QLatin1String("bypass") || name.startsWith(QLatin1Char('$')) || filter(definitionId, name);
}

std::shared_ptr<GeomJsonRenderer> SpeakerComponentLibrary::cabinet(const QString &archive, const QString &fileName)
{
    return std::make_shared<GeomJsonRenderer>(Pxa::parseJsonObject(archiveFile(archive, fileName), fileName));
}

} // namespace Pxl
