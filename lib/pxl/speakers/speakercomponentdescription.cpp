/*
 * Reads a loudspeaker component from JSON and answers questions about it. The constructor fills
 * the fields in a fixed order, because later steps use earlier ones: DSP channels need the
 * definition id for their lookups, the test build needs the JSON and the filter settings, and the
 * input routes need the element count which the test build finds. The build functions create a
 * short-lived RadiatorFactory that reads the stored JSON again for the requested filter setting.
 */
#include "pxl/speakers/speakercomponentdescription.h"

#include "pxa/core/exception.h"
#include "pxa/json/jsonerrors.h"
#include "pxl/geometry/geometrylimits.h"
#include "pxl/speakers/radiatorfactory.h"
#include "pxl/speakers/speakercomponentlibrary.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cmath>
#include <limits>
#include <set>

namespace Pxl {

// One entry per channel in channel order, with duplicates kept, so the index matches that of
// channelRoutes().
QStringList SpeakerComponentDescription::DspDefinition::channelFilterNames() const
{
    QStringList names;
    for (const DspChannel &channel : channels)
        names.append(channel.filter);
    return names;
}

QVector<int> SpeakerComponentDescription::DspDefinition::channelRoutes() const
{
    QVector<int> routes;
    for (const DspChannel &channel : channels)
        routes.append(channel.route);
    return routes;
}

// The library must not be null: it is dereferenced for the geometry before the body runs.
SpeakerComponentDescription::SpeakerComponentDescription(const Pxa::JsonPathObject &json,
                                                         const QString &definitionId, const QString &componentId,
                                                         const QString &archive, SpeakerComponentLibrary *library)
    : m_library(library), m_geometry(json, definitionId, componentId, archive, *library)
{
    m_referencePoint = GeometryLimits::checked(json.requireVector3(QStringLiteral("reference_point")),
                                               json.path().child(QStringLiteral("reference_point")).toString());
    m_filterSettings = json.requireStringList(QStringLiteral("filter_settings"));
    m_isSub = json.requireBool(QStringLiteral("is_sub"));
    // Set before the DSP definitions are read and before the test build, since both work from
    // these members and not from the arguments.
    m_json = json;
    m_definitionId = definitionId;
    if (json.contains(QStringLiteral("dsps"))) {
        for (const Pxa::JsonPathObject &dsp : json.requireArray(QStringLiteral("dsps")).requireObjects())
            m_dspDefinitions.push_back(readDspDefinition(dsp));
    }
    // Must come before the input routes, whose indices are checked against the element count found
    // here.
    testBuild();
    if (json.contains(QStringLiteral("inputs")))
        readInputRoutes();
}

SpeakerComponentDescription::DspDefinition
SpeakerComponentDescription::readDspDefinition(const Pxa::JsonPathObject &object) const
{
    DspDefinition definition;
    definition.modelId = object.requireUInt16(QStringLiteral("model_id"));
    for (const Pxa::JsonPathObject &channel : object.requireArray(QStringLiteral("channels")).requireObjects())
        definition.channels.push_back(readDspChannel(channel));
    // Optional: without the key the value stays unset, which callers can tell apart from a level
    // of 0.
    if (object.contains(QStringLiteral("adc_in_dbu")))
        definition.adcInDbu = object.requireDouble(QStringLiteral("adc_in_dbu"));
    definition.definitionId = m_definitionId;
    return definition;
}

// Resolves the limiter to a shared pointer, but only checks that the filter exists and keeps its
// name. An unknown limiter or filter makes the construction of the whole description fail.
SpeakerComponentDescription::DspChannel
SpeakerComponentDescription::readDspChannel(const Pxa::JsonPathObject &object) const
{
    DspChannel channel;
    channel.filter = object.requireString(QStringLiteral("filter"));
    const QString limiterName = object.requireString(QStringLiteral("limiter"));
    channel.limiter = m_library->limiter(m_definitionId, limiterName);
    if (!channel.limiter)
        throw Pxa::ConfigurationError(QStringLiteral("limiter"), QStringLiteral("Undefined limiter in DSP definition"));
    if (!m_library->hasFilter(m_definitionId, channel.filter))
        throw Pxa::ConfigurationError(QStringLiteral("filter"), QStringLiteral("Undefined filter in DSP definition"));
    channel.route = object.requireInt(QStringLiteral("route"));
    channel.dacOutDbu = object.requireDouble(QStringLiteral("dac_out_dbu"));
    channel.ampGain = object.requireDouble(QStringLiteral("amp_gain"));
    return channel;
}

void SpeakerComponentDescription::readInputRoutes()
{
    // Shared by all inputs, so an element can belong to one input only. With four elements, the
    // routes [0, 1] and [2, 3] are accepted, while [0, 1] and [1, 2] fail at the second 1.
    std::set<int32_t> used;
    for (const Pxa::JsonPathObject &input : m_json.requireArray(QStringLiteral("inputs")).requireObjects()) {
        const Pxa::JsonPathArray route = input.requireArray(QStringLiteral("route"));
        // The position's text is made only for an error.
        const auto fail = [&route](const QString &detail) {
            throw Pxa::ConfigurationErrorJP(route.path().toString(), detail);
        };
        std::vector<int32_t> elements;
        for (const QJsonValue &value : route.array()) {
            if (!value.isDouble())
                fail(QStringLiteral("Expecting numbers"));
            const double d = value.toDouble();
            // The range is tested before the cast because converting a double outside the range of
            // int32_t is undefined behaviour.
            const bool integral = d >= double(std::numeric_limits<int32_t>::min())
                && d <= double(std::numeric_limits<int32_t>::max()) && std::trunc(d) == d;
            const int32_t index = integral ? int32_t(d) : 0;
            if (index < 0 || index >= m_elementCount)
                fail(QStringLiteral("Route out of bounds"));
            if (!used.insert(index).second)
                fail(QStringLiteral("Duplicate route"));
            elements.push_back(index);
        }
        m_inputRoutes.push_back(std::move(elements));
    }
}

// Every setting is walked because each picks a different filter from the elements' lists, so an
// undefined filter may show up under one setting only. Names and count do not depend on the
// setting; each pass writes the same values.
void SpeakerComponentDescription::testBuild()
{
    for (int setting = 0; setting < m_filterSettings.size(); ++setting) {
        RadiatorFactory factory(*this, setting, true);
        const RadiatorFactory::Component component = factory.readComponent();
        m_elementNames = component.names;
        const std::optional<Pxa::CompositeRadiator> built = RadiatorFactory::buildNow(component);
        if (!built)
            throw Pxa::ConfigurationError(QStringLiteral("speaker_component"), QStringLiteral("Test build failed"));
        // Counts the top level only: a composite element is one radiator here, however many
        // members it has.
        m_elementCount = int32_t(built->radiators().size());
    }
}

// The index counts from 0, in the fallback as well: with three names, index 3 gives "EL 3" before
// translation. A negative index also gets the fallback.
QString SpeakerComponentDescription::elementName(int index) const
{
    if (index >= 0 && index < m_elementNames.size())
        return m_elementNames.at(index);
    return QCoreApplication::translate("SpeakerComponentDescription", "EL %1").arg(index);
}

// A name used by several channels appears once, since the result is a set.
QSet<QString> SpeakerComponentDescription::aliasFilterNames() const
{
    QSet<QString> names;
    for (const DspDefinition &definition : m_dspDefinitions)
        for (const DspChannel &channel : definition.channels)
            if (channel.filter.startsWith(QLatin1Char('$')))
                names.insert(channel.filter);
    return names;
}

int SpeakerComponentDescription::dspChannelCount() const
{
    int count = 0;
    for (const DspDefinition &definition : m_dspDefinitions)
        count += int(definition.channels.size());
    return count;
}

QFuture<Pxa::CompositeRadiator> SpeakerComponentDescription::buildRadiator(int filterSetting) const
{
    return buildElements(filterSetting, false).future;
}

// The factory lives only for this call; the started futures hold copies of what they need. Reading
// comes first, so faults in the JSON throw before any build is started.
SpeakerComponentDescription::ElementsBuild SpeakerComponentDescription::buildElements(int filterSetting,
                                                                                      bool test) const
{
    RadiatorFactory factory(*this, filterSetting, test);
    const RadiatorFactory::Component component = factory.readComponent();
    return {component.names, factory.start(component)};
}

// The element's JSON is passed in and need not be part of the stored structure, but its names are
// looked up in this description's definition and its filter list must match these filter settings.
// The offset is added to its position.
QFuture<Pxa::RadiatorPtr> SpeakerComponentDescription::buildElement(const Pxa::JsonPathObject &element,
                                                                    int filterSetting, bool test,
                                                                    const Vector3 &offset) const
{
    RadiatorFactory factory(*this, filterSetting, test);
    return factory.start(factory.readElement(element, offset));
}

} // namespace Pxl
