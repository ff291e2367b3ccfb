/*
 * Builds the summary of a definition from its JSON objects and turns declared ids into names.
 * Local ids are expanded against the definition's own id while reading, so that later lookups
 * compare full ids. Names come from the library at call time and follow its present contents;
 * without a library the lookups fall back to default values or placeholders.
 */
#include "pxl/definitions/dsdinfo.h"

#include "pxa/json/jsonpatharray.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/geometry/localid.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

namespace {

const QString kDsdInfoUnknown = QStringLiteral("-- unknown --");

// Keeps the order of the objects, on which displayName relies when it takes the first system.
QStringList dsdInfoIds(const QVector<Pxa::JsonPathObject> &objects, const QString &key, const QString &dsdId)
{
    QStringList ids;
    ids.reserve(objects.size());
    for (const Pxa::JsonPathObject &object : objects)
        ids.append(expandLocalId(object.requireString(key), dsdId));
    return ids;
}

} // namespace

DsdInfo::DsdInfo(const Pxa::JsonPathObject &document, const QVector<Pxa::JsonPathObject> &components,
                 const QVector<Pxa::JsonPathObject> &frames, const QVector<Pxa::JsonPathObject> &systems,
                 const SpeakerLibrary *library_)
    : library(library_)
{
    name = document.stringOr(QStringLiteral("name"), QString());
    dsdId = document.requireString(QStringLiteral("dsd_id"));
    version = document.requireInt(QStringLiteral("version"));
    vendorId = document.requireVendorId(QStringLiteral("vendor_id"));
    // The three id lists are expanded with dsdId, so it has to be read before them.
    componentIds = dsdInfoIds(components, QStringLiteral("component_id"), dsdId);
    frameIds = dsdInfoIds(frames, QStringLiteral("component_id"), dsdId);
    speakerSystemIds = dsdInfoIds(systems, QStringLiteral("speaker_system_id"), dsdId);
}

QString DsdInfo::displayName() const
{
    if (!name.isEmpty())
        return name;
    if (speakerSystemIds.isEmpty() || !library || !library->speakerSystems().contains(speakerSystemIds.first()))
        return dsdId;
    const QString first = library->speakerSystems().value(speakerSystemIds.first()).name;
    return first.isEmpty() ? kDsdInfoUnknown : first;
}

SpeakerSystemDescription DsdInfo::speakerSystemDescription(const QString &id) const
{
    // An id has to be declared by this definition; a system that the library knows only from
    // another definition gives the default description.
    if (!library || !speakerSystemIds.contains(id))
        return SpeakerSystemDescription();
    return library->speakerSystems().value(id);
}

const SpeakerComponentDescription *DsdInfo::componentDescription(const QString &id) const
{
    if (!library || !componentIds.contains(id))
        return nullptr;
    return library->component(id);
}

QStringList DsdInfo::componentNames(const QStringList &ids) const
{
    QStringList names;
    for (const QString &id : ids) {
        const SpeakerComponentDescription *component = componentDescription(id);
        // An unresolved component gives an empty string here, where speakerSystemNames gives the
        // placeholder. Both add one name per id, so names and ids share their positions.
        names.append(component ? component->geometry().name() : QString());
    }
    return names;
}

QStringList DsdInfo::speakerSystemNames(const QStringList &ids) const
{
    QStringList names;
    for (const QString &id : ids) {
        const QString name = speakerSystemDescription(id).name;
        names.append(name.isEmpty() ? kDsdInfoUnknown : name);
    }
    return names;
}

} // namespace Pxl
