/*
 * Reads loudspeaker systems and their setups from JSON and resolves the ids they name through the
 * speaker library. The system constructor reads the lists its category calls for, gathers the
 * filter sets of a category 3 or 4 system from its list, its rules and its setups, and checks
 * aliases last, because that check reads the gathered ids. The lookups ask the library again on
 * each call, so their answers follow what it holds at that moment. Components and filter sets
 * therefore have to be in the library before a system that uses them is built.
 */
#include "pxl/definitions/speakersystemdescription.h"

#include <QSet>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpatharray.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/definitions/definitionid.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/geometry/localid.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

namespace {

// Subject of the errors that concern the system as a whole rather than a single key.
const QString kSystemSubject = QStringLiteral("speaker_system");

[[noreturn]] void systemMissesAlias(const QString &filtersetId)
{
    throw Pxa::ConfigurationError(QStringLiteral("filterset"),
                                  QStringLiteral("filterset %1 misses required alias").arg(filtersetId));
}

// Keeps the order of first mention, which matters because defaultFiltersetId() takes the first id.
// With [A] in the list and rules for B and A the result is [A, B].
void appendSystemFilterset(QStringList &ids, const QString &id)
{
    if (!ids.contains(id))
        ids.append(id);
}

} // namespace

// An unknown filter set is an error here, whereas an unknown component is let through and makes
// isComplete() false later.
ClusterSetup::ClusterSetup(const Pxa::JsonPathObject &object, const QString &dsdId, const SpeakerLibrary &library)
{
    setupId = object.requireString(QStringLiteral("setup_id"));
    filterset = expandLocalId(object.stringOr(QStringLiteral("filterset"), QString()), dsdId);
    name = object.requireString(QStringLiteral("name"));
    xglcBoxType = object.stringOr(QStringLiteral("xglc_box_type"), QString());
    xglcInternalFilter = object.stringOr(QStringLiteral("xglc_internal_filter"), QString());
    xglcFrame = object.stringOr(QStringLiteral("xglc_frame"), QString());
    // A component the library lacks yields an empty name instead of an error, so the setup can
    // still be read.
    const auto componentName = [&library](const QString &componentId) {
        const SpeakerComponentDescription *component = library.component(componentId);
        return component ? component->geometry().name() : QString();
    };
    elements = readClusterSetupElements(object.requireArray(QStringLiteral("elements")).requireObjects(),
                                        componentName, dsdId);
    // A setup may go without a filter set; checkFiltersetAliases() then falls back to the system's
    // sets.
    if (!filterset.isEmpty() && !library.filterset(filterset))
        throw Pxa::ConfigurationError(QStringLiteral("setups"), QStringLiteral("undefined filterset_id ") + filterset);
}

// A setup without elements counts as complete.
bool ClusterSetup::isComplete(const SpeakerLibrary &library) const
{
    for (const ClusterSetupElement &element : elements) {
        if (!library.component(element.componentId))
            return false;
    }
    return true;
}

// Depends on the system's filtersetIds being final when the setup has no set of its own, since
// system.filtersets() is built from them.
void ClusterSetup::checkFiltersetAliases(const SpeakerSystemDescription &system, const SpeakerLibrary &library) const
{
    QVector<FiltersetDescription> candidates;
    if (filterset.isEmpty()) {
        candidates = system.filtersets();
    } else if (const FiltersetDescription *own = library.filterset(filterset)) {
        candidates.append(*own);
    }
    // The aliases of all components are merged first, so that each candidate is held against the
    // whole need: if one component uses alias a and another b, every candidate has to define both.
    // Elements whose component is unknown add nothing.
    QSet<QString> required;
    for (const ClusterSetupElement &element : elements) {
        if (const SpeakerComponentDescription *component = library.component(element.componentId))
            required.unite(component->aliasFilterNames());
    }
    // Without required aliases a setup passes even when there is no filter set at all.
    if (!required.isEmpty() && candidates.isEmpty())
        throw Pxa::ConfigurationError(QStringLiteral("setups"),
                                      QStringLiteral("Setup %1 needs to define filterset").arg(setupId));
    for (const FiltersetDescription &candidate : candidates) {
        if (!candidate.definesAliases(required))
            systemMissesAlias(candidate.id());
    }
}

// The library pointer is kept, not owned, and has to outlive the system. It must not be null for a
// category with setups, as each setup takes it by reference.
SpeakerSystemDescription::SpeakerSystemDescription(const Pxa::JsonPathObject &object, const QString &dsdId_,
                                                   const QString &systemId_, const SpeakerLibrary *library_)
    : dsdId(dsdId_)
    , systemId(systemId_)
    , library(library_)
{
    name = object.requireString(QStringLiteral("name"));
    manufacturer = object.requireString(QStringLiteral("manufacturer"));
    category = object.requireInt(QStringLiteral("system_category"));

    switch (category) {
    case 0:
    case 3:
        // Both counts are 1 when their key is absent, so n_default_components of 2 without
        // n_max_components is refused (2 > 1).
        maxComponents = object.intOr(QStringLiteral("n_max_components"), 1);
        defaultComponents = object.intOr(QStringLiteral("n_default_components"), 1);
        if (defaultComponents > maxComponents)
            throw Pxa::ConfigurationError(QStringLiteral("n_default_components"),
                                          QStringLiteral("must be <= n_max_components"));
        frameIds = readDefinitionIdList(object, QStringLiteral("frame_ids"), dsdId);
        componentIds = readDefinitionIdList(object, QStringLiteral("component_ids"), dsdId);
        break;
    case 1:
    case 4: {
        const Pxa::JsonPathArray array = object.requireArray(QStringLiteral("setups"));
        for (const Pxa::JsonPathObject &setup : array.requireObjects())
            setups.append(ClusterSetup(setup, dsdId, *library));
        if (setups.isEmpty())
            throw Pxa::ConfigurationErrorJP(array.path().toString(), QStringLiteral("Define at least one setup"));
        break;
    }
    case 2:
        componentIds = readDefinitionIdList(object, QStringLiteral("component_ids"), dsdId);
        break;
    // Other category numbers are not refused: the system keeps its name, manufacturer and
    // category, and its lists stay empty.
    default:
        break;
    }
    // Categories 0, 1 and 2 end here. Their filterset_ids and filterset_rules are not read, and
    // the sets named by category 1 setups do not enter filtersetIds.
    if (!isCategory3Or4())
        return;

    dspTypeId = object.requireDeviceTypeId(QStringLiteral("dsp_type_id"));
    flyingRoutedFromBottom = object.boolOr(QStringLiteral("is_flying_routed_from_bottom"), false);
    if (object.contains(QStringLiteral("filterset_ids"))) {
        filtersetIds = readDefinitionIdList(object, QStringLiteral("filterset_ids"), dsdId);
        // Checked at once, because filtersets() would later put an empty description in place of
        // an unknown id without any error.
        for (const QString &id : qAsConst(filtersetIds)) {
            if (!library->filterset(id))
                throw Pxa::ConfigurationError(QStringLiteral("filterset_ids"),
                                              QStringLiteral("undefined filterset_id ") + id);
        }
    }
    if (object.contains(QStringLiteral("filterset_rules"))) {
        if (category == 4)
            throw Pxa::ConfigurationError(kSystemSubject,
                                          QStringLiteral("filterset_rules unsupported for category %1").arg(category));
        for (const Pxa::JsonPathObject &r : object.requireArray(QStringLiteral("filterset_rules")).requireObjects()) {
            const FiltersetRule rule(r);
            if (!library->filterset(rule.useFilterset()))
                throw Pxa::ConfigurationErrorJP(r.path().toString(),
                                                QStringLiteral("undefined filterset_id ") + rule.useFilterset());
            filtersetRules.append(rule);
            // A set reached only through a rule joins filtersetIds too, so the alias check below
            // covers it.
            appendSystemFilterset(filtersetIds, rule.useFilterset());
        }
    }
    // Has to run before the alias checks. It also means that a setup without a set of its own is
    // checked against the sets of the other setups: with setup 1 on A and setup 2 on none, setup 2
    // is checked against A.
    for (const ClusterSetup &setup : qAsConst(setups)) {
        if (!setup.filterset.isEmpty())
            appendSystemFilterset(filtersetIds, setup.filterset);
    }
    if (category == 3) {
        if (availableComponentIds().isEmpty())
            throw Pxa::ConfigurationError(kSystemSubject, QStringLiteral("System %1 has no components defined").arg(systemId));
        checkComponentAliases();
    } else {
        // Incomplete setups are tolerated as long as one complete setup remains; they are left out
        // of the alias check.
        const QStringList complete = completeSetupIds();
        if (complete.isEmpty())
            throw Pxa::ConfigurationError(kSystemSubject,
                                          QStringLiteral("System %1 has no complete setup defined").arg(systemId));
        for (const ClusterSetup &setup : qAsConst(setups)) {
            // The list holds ids, and two setups may share one, so completeness is asked again for
            // the setup at hand.
            if (complete.contains(setup.setupId) && setup.isComplete(*library))
                setup.checkFiltersetAliases(*this, *library);
        }
    }
}

// Works on the components the library holds, with the filter sets gathered by the constructor. The
// first component that needs an alias while there is no filter set is the one named in the error;
// otherwise each set must define the merged aliases of all components.
void SpeakerSystemDescription::checkComponentAliases() const
{
    QSet<QString> required;
    for (const SpeakerComponentDescription *component : components()) {
        required.unite(component->aliasFilterNames());
        if (!required.isEmpty() && filtersetIds.isEmpty())
            throw Pxa::ConfigurationError(kSystemSubject, QStringLiteral("Using comp %1 without defining filtersets")
                                                              .arg(component->componentId()));
    }
    for (const FiltersetDescription &set : filtersets()) {
        if (!set.definesAliases(required))
            systemMissesAlias(set.id());
    }
}

// The first setup with the id wins, and the caller gets a copy.
ClusterSetup SpeakerSystemDescription::setup(const QString &setupId) const
{
    for (const ClusterSetup &s : setups) {
        if (s.setupId == setupId)
            return s;
    }
    return ClusterSetup();
}

QStringList SpeakerSystemDescription::completeSetupIds() const
{
    QStringList ids;
    if (!library)
        return ids;
    for (const ClusterSetup &s : setups) {
        if (s.isComplete(*library))
            ids.append(s.setupId);
    }
    return ids;
}

QStringList SpeakerSystemDescription::availableComponentIds() const
{
    QStringList ids;
    if (!library)
        return ids;
    for (const QString &id : componentIds) {
        if (library->component(id))
            ids.append(id);
    }
    return ids;
}

// The pointers are not null, since availableComponentIds() has already dropped the ids that the
// same lookup cannot find.
std::vector<const SpeakerComponentDescription *> SpeakerSystemDescription::components() const
{
    std::vector<const SpeakerComponentDescription *> result;
    if (!library)
        return result;
    for (const QString &id : availableComponentIds())
        result.push_back(library->component(id));
    return result;
}

QStringList SpeakerSystemDescription::availableFrameIds() const
{
    QStringList ids;
    if (!library)
        return ids;
    for (const QString &id : frameIds) {
        if (library->frames().contains(id))
            ids.append(id);
    }
    return ids;
}

// The result runs parallel to filtersetIds: an id that does not resolve gives an empty description
// at its place, so an index stays valid for both lists.
QVector<FiltersetDescription> SpeakerSystemDescription::filtersets() const
{
    QVector<FiltersetDescription> sets;
    for (const QString &id : filtersetIds) {
        const FiltersetDescription *set = library ? library->filterset(id) : nullptr;
        sets.append(set ? *set : FiltersetDescription());
    }
    return sets;
}

// With setups only the first one decides. Without them it takes rules; a plain filterset_ids list
// does not count as a selection.
bool SpeakerSystemDescription::hasFilterSelection() const
{
    if (!setups.isEmpty())
        return !setups.first().filterset.isEmpty();
    return !filtersetRules.isEmpty();
}

ComponentGeometry SpeakerSystemDescription::geometry(const QString &id) const
{
    return library ? library->componentGeometry(id) : ComponentGeometry();
}

Pxa::VendorId SpeakerSystemDescription::vendorId() const
{
    // 255 is the answer without a library or without an entry for the definition. The entry is
    // tested first because value() would return a default one for a missing key.
    if (!library || !library->entries().contains(dsdId))
        return Pxa::VendorId(255);
    return library->entries().value(dsdId).info.vendorId;
}

} // namespace Pxl
