#pragma once

#include "pxa/acoustics/compositeradiator.h"
#include "pxa/acoustics/pistonradiator.h"
#include "pxa/acoustics/placement.h"
#include "pxa/acoustics/radiatormeasurement.h"
#include "pxa/json/jsonpathobject.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace Pxl {

class SpeakerComponentDescription;

// Turns the radiator structure of a component's JSON into radiators for one
// filter setting. Reading checks all JSON and makes every lookup at once, in
// the caller's thread, into a tree of read elements; a build then makes the
// radiators from that tree: started (the measured elements wait for their
// measurements, continuations in the thread of the application object), or at
// once in test mode, where no measurement is needed or waited for.
class RadiatorFactory
{
public:
    using Vector3 = std::array<double, 3>;

    // The most elements one build reads (repeats and nested composites
    // included), so that a file cannot make a build run away.
    static constexpr int maxElements = 65536;

    // One element of the structure, read and looked up.
    struct Element
    {
        enum class Kind { Piston, Measured, Composite };

        Kind kind = Kind::Piston;
        // A piston, made while reading.
        std::shared_ptr<Pxa::PistonRadiator> piston;
        // A measured element: its measurement's name and, outside test mode,
        // the request's future.
        QString measurementName;
        QFuture<Pxa::RadiatorMeasurementPtr> measurement;
        // A composite's members, in order.
        std::vector<Element> members;
        Pxa::Placement placement;
        double ratedVoltageSquared = 0.0;
        // Empty for "bypass".
        Pxa::FilterPtr filter;
    };

    // The component's elements with their names.
    struct Component
    {
        QStringList names;
        std::vector<Element> elements;
    };

    RadiatorFactory(const SpeakerComponentDescription &description, int filterSetting, bool test);

    Component readComponent() const;
    Element readElement(const Pxa::JsonPathObject &json, const Vector3 &offset) const;

    // Starts the build of the component's composite or of one element.
    QFuture<Pxa::CompositeRadiator> start(const Component &component) const;
    QFuture<Pxa::RadiatorPtr> start(const Element &element) const;
    // Builds at once (test mode): empty when the build would be canceled (a
    // composite without members).
    static std::optional<Pxa::CompositeRadiator> buildNow(const Component &component);

private:
    // Reads the entries of an "elements" array, each once or repeated; names
    // are given to the entries of the component level only.
    std::vector<Element> readEntries(const QVector<Pxa::JsonPathObject> &entries, QStringList *names) const;
    QString elementSubject() const;

    const SpeakerComponentDescription &m_description;
    const int m_filterSetting;
    const bool m_test;
    mutable int m_elementsRead = 0;
};

} // namespace Pxl
