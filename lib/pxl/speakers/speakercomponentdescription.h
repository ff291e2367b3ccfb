#pragma once

#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/radiator.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/speakers/componentgeometry.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Pxa {
class BiquadFilter;
}

namespace Pxl {

class SpeakerComponentLibrary;

// One loudspeaker component of a speaker definition: a cabinet with one or
// more acoustic elements. Construction reads and checks the whole component
// (its mechanical part, reference point, filter settings, DSP definitions and
// input routing) and walks its radiator structure once per filter setting, so
// that a description that exists builds radiators for every filter setting.
// Read-only afterwards; any thread may query it.
class SpeakerComponentDescription
{
public:
    using Vector3 = std::array<double, 3>;

    // A limiter definition of the speaker definition, read and owned by the
    // speaker library and shared by pointer.
    struct Limiter
    {
        struct Band
        {
            double powerThreshold = 0.0;
            QVector<std::shared_ptr<Pxa::BiquadFilter>> eqs;
        };
        struct RmsBand
        {
            double powerThreshold = 0.0;
            double timeConstant = 0.0;
            double releaseRate = 0.0;
            QVector<std::shared_ptr<Pxa::BiquadFilter>> eqs;
        };

        double ampMaxPower = 0.0;
        double speakerImpedance = 0.0;
        QVector<Band> bands;
        QVector<RmsBand> rmsBands;
    };

    // One amplifier channel that drives the component.
    struct DspChannel
    {
        // The element the channel drives, counted from 0.
        int32_t route = 0;
        // A filter of the speaker definition, "bypass" or an alias ("$...").
        QString filter;
        double dacOutDbu = 0.0;
        double ampGain = 0.0;
        // Never empty after reading.
        std::shared_ptr<Limiter> limiter;
    };

    // The channels of one amplifier or DSP model that drive the component.
    struct DspDefinition
    {
        uint16_t modelId = 0;
        std::vector<DspChannel> channels;
        std::optional<double> adcInDbu;
        QString definitionId;

        QStringList channelFilterNames() const;
        QVector<int> channelRoutes() const;
    };

    // The result of building the radiator structure: the element names at
    // once, the radiators when their measurements are there.
    struct ElementsBuild
    {
        QStringList names;
        QFuture<Pxa::CompositeRadiator> future;
    };

    // Reads the component. The archive is the speaker definition's zip file;
    // the library is not owned and must outlive the description and every
    // build started from it. Throws Pxa::ConfigurationError or
    // Pxa::ConfigurationErrorJP; nothing is kept then.
    SpeakerComponentDescription(const Pxa::JsonPathObject &json, const QString &definitionId,
                                const QString &componentId, const QString &archive,
                                SpeakerComponentLibrary *library);

    // The element's name, or "EL %1" with the index for one beyond the names.
    QString elementName(int index) const;
    // The filter names beginning with "$" of every DSP channel.
    QSet<QString> aliasFilterNames() const;
    // The channels of all DSP definitions together.
    int dspChannelCount() const;

    // The radiator factory. Faults found while reading the JSON throw at once
    // (Pxa::ConfigurationError or Pxa::ConfigurationErrorJP); faults found
    // later (a measurement that is not there, a composite without members)
    // cancel the future, with the exception stored where there is one. The
    // continuations run in the thread of the application object, so a build
    // finishes only while its event loop runs. The filter-setting index must
    // lie within filterSettings().
    QFuture<Pxa::CompositeRadiator> buildRadiator(int filterSetting) const;
    ElementsBuild buildElements(int filterSetting, bool test) const;
    QFuture<Pxa::RadiatorPtr> buildElement(const Pxa::JsonPathObject &element, int filterSetting, bool test,
                                           const Vector3 &offset) const;

    SpeakerComponentLibrary *library() const { return m_library; }
    const ComponentGeometry &geometry() const { return m_geometry; }
    const QString &componentId() const { return m_geometry.id(); }
    const Vector3 &referencePoint() const { return m_referencePoint; }
    const std::vector<DspDefinition> &dspDefinitions() const { return m_dspDefinitions; }
    const std::vector<std::vector<int32_t>> &inputRoutes() const { return m_inputRoutes; }
    const QStringList &elementNames() const { return m_elementNames; }
    const QStringList &filterSettings() const { return m_filterSettings; }
    bool isSub() const { return m_isSub; }
    int32_t elementCount() const { return m_elementCount; }
    const Pxa::JsonPathObject &json() const { return m_json; }
    const QString &definitionId() const { return m_definitionId; }

private:
    DspDefinition readDspDefinition(const Pxa::JsonPathObject &object) const;
    DspChannel readDspChannel(const Pxa::JsonPathObject &object) const;
    void readInputRoutes();
    // Walks the radiator structure once per filter setting, synchronously
    // (no measurement is waited for), and keeps the names and the count.
    void testBuild();

    SpeakerComponentLibrary *m_library;
    ComponentGeometry m_geometry;
    Vector3 m_referencePoint{0.0, 0.0, 0.0};
    std::vector<DspDefinition> m_dspDefinitions;
    std::vector<std::vector<int32_t>> m_inputRoutes;
    QStringList m_elementNames;
    QStringList m_filterSettings;
    bool m_isSub = false;
    int32_t m_elementCount = 0;
    Pxa::JsonPathObject m_json;
    QString m_definitionId;
};

} // namespace Pxl
