#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "pxa/identity/devicetypeid.h"
#include "pxa/identity/vendorid.h"
#include "pxl/definitions/filtersetdescription.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/speakers/componentgeometry.h"

namespace Pxa {
class JsonPathObject;
}

namespace Pxl {

class SpeakerLibrary;
class SpeakerComponentDescription;
class SpeakerSystemDescription;

// A setup of a cluster system (categories 1 and 4): positioned components and
// the filter set it uses. An empty setup answers a lookup of an unknown id.
class ClusterSetup
{
public:
    ClusterSetup() = default;
    ClusterSetup(const Pxa::JsonPathObject &object, const QString &dsdId, const SpeakerLibrary &library);

    // Whether the library holds the component of every element.
    bool isComplete(const SpeakerLibrary &library) const;
    // Throws when the setup's components need aliases that its filter sets
    // (its own, else the system's) do not define.
    void checkFiltersetAliases(const SpeakerSystemDescription &system, const SpeakerLibrary &library) const;

    QString setupId;
    QString filterset;
    QString name;
    QString xglcBoxType;
    QString xglcInternalFilter;
    QString xglcFrame;
    QVector<ClusterSetupElement> elements;
};

// One loudspeaker system of a speaker definition. Its category
// ("system_category") decides which keys it reads: 0 and 3 component lists
// and frames, 1 and 4 setups, 2 components; 3 and 4 also a DSP type and
// filter sets, which are checked against the components' aliases. Read-only
// once built; it keeps a pointer to its library for the lookups.
class SpeakerSystemDescription
{
public:
    SpeakerSystemDescription() = default;
    // Throws Pxa::ConfigurationError / ConfigurationErrorJP on the first fault.
    SpeakerSystemDescription(const Pxa::JsonPathObject &object, const QString &dsdId, const QString &systemId,
                             const SpeakerLibrary *library);

    ClusterSetup setup(const QString &setupId) const;
    QStringList completeSetupIds() const;
    QStringList availableComponentIds() const;
    std::vector<const SpeakerComponentDescription *> components() const;
    QStringList availableFrameIds() const;
    QVector<FiltersetDescription> filtersets() const;
    QString defaultFiltersetId() const { return filtersetIds.value(0); }
    bool hasFilterSelection() const;
    bool hasFiltersets() const { return !filtersetIds.isEmpty(); }
    bool isCategory0Or3() const { return category == 0 || category == 3; }
    bool isCategory3Or4() const { return category == 3 || category == 4; }
    ComponentGeometry geometry(const QString &id) const;
    Pxa::VendorId vendorId() const;

    QString dsdId;
    QString name;
    QString systemId;
    QString manufacturer;
    qint32 category = 0;
    Pxa::DeviceTypeId dspTypeId = Pxa::DeviceTypeId(0);
    bool flyingRoutedFromBottom = false;
    qint32 maxComponents = 0;
    qint32 defaultComponents = 0;
    QStringList componentIds;
    QStringList frameIds;
    QStringList filtersetIds;
    QVector<FiltersetRule> filtersetRules;
    QVector<ClusterSetup> setups;
    const SpeakerLibrary *library = nullptr;

private:
    void checkComponentAliases() const;
};

} // namespace Pxl
