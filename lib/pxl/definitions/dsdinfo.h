#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/identity/vendorid.h"

namespace Pxa {
class JsonPathObject;
} // namespace Pxa

namespace Pxl {

class SpeakerComponentDescription;
class SpeakerLibrary;
class SpeakerSystemDescription;

// The summary of one loaded speaker definition: identity, version, vendor
// and the ids it declares, with the rule for its display name.
class DsdInfo
{
public:
    DsdInfo() = default;
    // Reads "name", "dsd_id", "version", "vendor_id" and the ids of the objects
    // of the three arrays ("~." expanded); throws the JSON reader's errors.
    DsdInfo(const Pxa::JsonPathObject &document, const QVector<Pxa::JsonPathObject> &components,
            const QVector<Pxa::JsonPathObject> &frames, const QVector<Pxa::JsonPathObject> &systems,
            const SpeakerLibrary *library);

    // The name; else the dsd id when no system is declared or the first is
    // unknown; else the first system's name, "-- unknown --" when empty.
    QString displayName() const;
    // The library's description of a declared system; a default description
    // for an id the definition does not declare or the library lacks.
    SpeakerSystemDescription speakerSystemDescription(const QString &id) const;
    // The library's component of a declared id; null otherwise.
    const SpeakerComponentDescription *componentDescription(const QString &id) const;
    QStringList componentNames(const QStringList &ids) const;
    QStringList speakerSystemNames(const QStringList &ids) const;

    QString name;
    QString dsdId;
    int version = 0;
    Pxa::VendorId vendorId;
    QStringList componentIds;
    QStringList frameIds;
    QStringList speakerSystemIds;
    const SpeakerLibrary *library = nullptr;
    bool complete = false;
};

} // namespace Pxl
