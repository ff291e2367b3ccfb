/*
 * Turns the radiator part of a component's JSON into radiators in two stages. Reading checks the
 * JSON, makes the library lookups and yields a tree of elements for one filter setting. Building
 * then walks that tree: the start functions chain futures so that measured elements can wait for
 * their data, while buildNow makes the same structure at once with measured radiators that hold no
 * measurement. In both, an element gets its placement, rated voltage and filter last, and
 * composites take clones of their members. A factory counts the elements it reads, so one instance
 * serves one structure and its limit.
 */
#include "pxl/speakers/radiatorfactory.h"

#include "pxa/acoustics/measuredradiator.h"
#include "pxa/core/exception.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/dsp/measuredfilter.h"
#include "pxa/future/combinedfuture.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/futurefunctor.h"
#include "pxl/geometry/geometrylimits.h"
#include "pxl/speakers/speakercomponentdescription.h"
#include "pxl/speakers/speakercomponentlibrary.h"

#include <QCoreApplication>
#include <QLocale>

namespace Pxl {

namespace {

// Degrees to radians, as the speaker definitions' angles are converted.
constexpr double factoryDegree = 0.017453292519943295;

// A future that is already finished with the value. Pistons have nothing to wait for, and a
// continuation has to return a future, so both use this to fit into the same chain as a pending
// measurement.
template<typename T>
QFuture<T> factoryReadyFuture(const T &value)
{
    Pxa::DeferredFuture<T> deferred;
    deferred.complete(value);
    return deferred.future();
}

// A future that is canceled from the start, used where nothing can be built: there is no
// application object to run continuations, or a composite has no members.
template<typename T>
QFuture<T> factoryCanceledFuture()
{
    Pxa::DeferredFuture<T> deferred;
    deferred.cancel();
    return deferred.future();
}

// The last step of every element, shared by the started and the immediate build so that both treat
// an element alike. It changes the radiator in place and returns the same pointer; for a piston
// that is the object held in the element tree. The radiator must not be null.
Pxa::RadiatorPtr finishFactoryRadiator(Pxa::RadiatorPtr radiator, const Pxa::Placement &placement,
                                       double ratedVoltageSquared, const Pxa::FilterPtr &filter)
{
    radiator->setPlacement(placement);
    radiator->setRatedVoltageSquared(ratedVoltageSquared);
    // An empty filter stands for "bypass", so the radiator is then left without a call to
    // setFilter.
    if (filter)
        radiator->setFilter(filter);
    return radiator;
}

// A composite of the members' clones once every member has its radiator;
// canceled when one member is, or when there are none.
QFuture<Pxa::CompositeRadiator> assembleFactoryComposite(QObject *context,
                                                         const std::vector<QFuture<Pxa::RadiatorPtr>> &members)
{
    if (members.empty())
        return factoryCanceledFuture<Pxa::CompositeRadiator>();
    Pxa::CombinedFuture combiner(false);
    for (const QFuture<Pxa::RadiatorPtr> &member : members)
        combiner.add(context, member);
    // The futures are captured by value because this function returns, and its caller's vector
    // goes away, before the continuation runs. Radiators are added in the order of the members,
    // not in the order in which their measurements arrive, so an index in the composite matches
    // the element's index.
    return Pxa::chainFuture(context, combiner.future(), [members]() {
        Pxa::CompositeRadiator composite;
        for (const QFuture<Pxa::RadiatorPtr> &member : members)
            composite.addRadiator(member.result()->clone());
        return factoryReadyFuture(composite);
    });
}

// Synchronous counterpart of an element's build: empty where the build would
// be canceled.
Pxa::RadiatorPtr makeFactoryElementNow(const RadiatorFactory::Element &element)
{
    using Kind = RadiatorFactory::Element::Kind;
    // Stays unset only until the switch below; the paths that find nothing to build return before
    // the finishing step, which needs a radiator.
    Pxa::RadiatorPtr inner;
    switch (element.kind) {
    case Kind::Piston:
        inner = element.piston;
        break;
    case Kind::Measured:
        // No measurement is passed and the element's future is not looked at, so this path never
        // waits for one.
        inner = std::make_shared<Pxa::MeasuredRadiator>(nullptr);
        break;
    case Kind::Composite: {
        // An empty composite yields null, and a null member makes the enclosing composite null as
        // well, so one empty composite deep in the tree makes the whole immediate build come out
        // empty.
        if (element.members.empty())
            return nullptr;
        auto composite = std::make_shared<Pxa::CompositeRadiator>();
        for (const RadiatorFactory::Element &member : element.members) {
            const Pxa::RadiatorPtr radiator = makeFactoryElementNow(member);
            if (!radiator)
                return nullptr;
            // The member already carries its own placement, rated voltage and filter from the
            // recursive call; the composite gets its own set afterwards in the finishing step.
            composite->addRadiator(radiator->clone());
        }
        inner = composite;
        break;
    }
    }
    return finishFactoryRadiator(inner, element.placement, element.ratedVoltageSquared, element.filter);
}

} // namespace

// Keeps a reference to the description, which must outlive the factory. The description also
// creates factories while it is still being constructed, so its library, JSON, definition id and
// filter settings have to be set by then.
RadiatorFactory::RadiatorFactory(const SpeakerComponentDescription &description, int filterSetting, bool test)
    : m_description(description), m_filterSetting(filterSetting), m_test(test)
{
    // The setting comes from a scenario (a file): one the component does not
    // have is refused before any element is read.
    if (filterSetting < 0 || filterSetting >= description.filterSettings().size())
        throw Pxa::ConfigurationError(QStringLiteral("filter setting (of component %1)").arg(description.componentId()),
                                      QStringLiteral("Value %1 outside allowed range.").arg(filterSetting));
}

// The subject used in errors about an element. The continuation in start() spells out the same
// text itself, because it may run after the factory is gone.
QString RadiatorFactory::elementSubject() const
{
    return QStringLiteral("element (of component %1)").arg(m_description.componentId());
}

// Accepts two layouts: one "element", or an array of "elements". In both cases names and elements
// are filled in step, so names[i] belongs to elements[i]. An empty array is not refused here; it
// shows up in the build, as an empty result or a canceled future.
RadiatorFactory::Component RadiatorFactory::readComponent() const
{
    const Pxa::JsonPathObject &json = m_description.json();
    const QString type = json.requireString(QStringLiteral("type"));
    Component component;
    if (type == QLatin1String("single_radiator")) {
        const Pxa::JsonPathObject element = json.requireObject(QStringLiteral("element"));
        component.elements.push_back(readElement(element, {0.0, 0.0, 0.0}));
        component.names.append(element.stringOr(QStringLiteral("name"), QStringLiteral("Speaker")));
    } else if (type == QLatin1String("composite_radiator")) {
        component.elements =
            readEntries(json.requireArray(QStringLiteral("elements")).requireObjects(), &component.names);
    } else {
        throw Pxa::ConfigurationError(QStringLiteral("type (of component %1)").arg(m_description.componentId()),
                                      QStringLiteral("type \"%1\" not supported.").arg(type));
    }
    return component;
}

// Reads the entries in order and expands each "repeat" into separate elements. Names are collected
// only when a list is passed; nested composites pass null.
std::vector<RadiatorFactory::Element> RadiatorFactory::readEntries(const QVector<Pxa::JsonPathObject> &entries,
                                                                   QStringList *names) const
{
    std::vector<Element> elements;
    int number = 0;
    for (const Pxa::JsonPathObject &entry : entries) {
        // Counts entries, not elements, and starts at 1. Without names in the JSON, a plain entry
        // followed by one repeated three times and another plain one become 1EL, 2EL1, 2EL2, 2EL3
        // and 3EL.
        ++number;
        const QString name =
            names ? entry.stringOr(QStringLiteral("name"), QStringLiteral("%1EL").arg(number)) : QString();
        if (!entry.contains(QStringLiteral("repeat"))) {
            elements.push_back(readElement(entry, {0.0, 0.0, 0.0}));
            if (names)
                names->append(name);
            continue;
        }
        const Pxa::JsonPathObject repeat = entry.requireObject(QStringLiteral("repeat"));
        // The count is compared with what is left of the limit before the loop starts. With 65530
        // elements already read, 6 are left and a count of 7 is refused. Subtracting on the side
        // of the limit also avoids an overflow that adding a huge count could cause.
        const int count = repeat.requireInt(QStringLiteral("count"));
        const Vector3 shift = GeometryLimits::checked(repeat.requireVector3(QStringLiteral("shift")),
                                                      repeat.path().child(QStringLiteral("shift")).toString());
        // A repeat count from outside must not make the build run away.
        if (count > maxElements - m_elementsRead)
            throw Pxa::ConfigurationErrorJP(repeat.path().child(QStringLiteral("count")).toString(),
                                            QStringLiteral("Value %1 outside allowed range.").arg(count));
        // The first copy has no offset and stays at the entry's own position. A shift of {0, 0.5,
        // 0} with a count of 3 gives y offsets of 0, 0.5 and 1.0. The entry is read anew for each
        // copy, so every copy of a piston has a radiator object of its own.
        for (int k = 0; k < count; ++k) {
            elements.push_back(readElement(entry, {shift[0] * k, shift[1] * k, shift[2] * k}));
            if (names)
                names->append(name + QLocale().toString(k + 1));
        }
    }
    return elements;
}

// Reads one element and, for a composite, its members by recursion. The offset comes from a repeat
// and is added to the element's position only; the direction is not affected by it.
RadiatorFactory::Element RadiatorFactory::readElement(const Pxa::JsonPathObject &json, const Vector3 &offset) const
{
    // Counted before anything else is read, and a composite counts as well as its members. This
    // catches what the repeat check cannot foresee, such as a repeated composite whose members
    // multiply.
    if (++m_elementsRead > maxElements)
        throw Pxa::ConfigurationErrorJP(json.path().toString(),
                                        QStringLiteral("More than %1 elements.").arg(maxElements));
    SpeakerComponentLibrary &library = *m_description.library();
    const QString &definitionId = m_description.definitionId();
    Element element;
    const QString type = json.requireString(QStringLiteral("type"));
    if (type == QLatin1String("piston")) {
        element.kind = Element::Kind::Piston;
        const QString spk = json.requireString(QStringLiteral("freq_resp_spk"));
        const double radius = GeometryLimits::checkedLength(json.requireDouble(QStringLiteral("radius")),
                                                            json.path().child(QStringLiteral("radius")).toString());
        element.piston = std::make_shared<Pxa::PistonRadiator>(radius);
        std::shared_ptr<const Pxa::MeasuredFilter> recorded = library.frequencyResponse(definitionId, spk, 0);
        if (!recorded)
            throw Pxa::ConfigurationError(spk, QStringLiteral("cannot be opened"));
        element.piston->setRecordedResponse(std::move(recorded));
    } else if (type == QLatin1String("measured")) {
        element.kind = Element::Kind::Measured;
        element.measurementName = json.requireString(QStringLiteral("measurement"));
        // Requested during reading, so that a later build only has to wait for the result.
        element.measurement = library.measurement(definitionId, element.measurementName, m_test);
    } else if (type == QLatin1String("composite")) {
        element.kind = Element::Kind::Composite;
        element.members = readEntries(json.requireArray(QStringLiteral("elements")).requireObjects(), nullptr);
    } else {
        throw Pxa::ConfigurationError(elementSubject(), QStringLiteral("Unknown type"));
    }

    // From here on the three kinds are treated alike. Position and direction may be left out and
    // are then zero, but power, impedance and the filter list are required, for a composite too.
    const Vector3 zero{0.0, 0.0, 0.0};
    const Vector3 position = GeometryLimits::checked(json.vector3Or(QStringLiteral("position"), zero),
                                                     json.path().child(QStringLiteral("position")).toString());
    const Vector3 direction = GeometryLimits::checkedAngles(json.vector3Or(QStringLiteral("direction"), zero),
                                                            json.path().child(QStringLiteral("direction")).toString());
    const double maxPower = json.requireDouble(QStringLiteral("max_power_aes"));
    const double impedance = json.requireDouble(QStringLiteral("impedance"));
    const QStringList filters = json.requireStringList(QStringLiteral("filter"));
    const QStringList &settings = m_description.filterSettings();
    // The list holds one filter name per filter setting, in the same order. Equal sizes, together
    // with the range check in the constructor, keep the index below within the list.
    if (filters.size() != settings.size())
        throw Pxa::ConfigurationError(elementSubject(), QStringLiteral("%1 filters, but %2 filter_settings")
                                                            .arg(filters.size())
                                                            .arg(settings.size()));
    const QString &filterName = filters.at(m_filterSetting);
    if (filterName != QLatin1String("bypass")) {
        element.filter = library.filter(definitionId, filterName);
        if (!element.filter)
            throw Pxa::ConfigurationError(elementSubject(), QStringLiteral("filter %1 is not defined").arg(filterName));
    }
    // direction[0] turns about z, direction[1] about y, direction[2] about x.
    element.placement = Pxa::Placement(direction[1] * factoryDegree, direction[0] * factoryDegree,
                                       direction[2] * factoryDegree,
                                       Pxa::Point{position[0] + offset[0], position[1] + offset[1],
                                                  position[2] + offset[2]},
                                       false);
    // Voltage squared is power times impedance: a power of 100 and an impedance of 8 give 800.
    element.ratedVoltageSquared = maxPower * impedance;
    return element;
}

// Builds the bare radiator for the kind as a future, then chains the finishing step onto it. The
// returned future therefore delivers a radiator that already has its placement, rated voltage and
// filter.
QFuture<Pxa::RadiatorPtr> RadiatorFactory::start(const Element &element) const
{
    QObject *context = QCoreApplication::instance();
    if (!context)
        return factoryCanceledFuture<Pxa::RadiatorPtr>();
    QFuture<Pxa::RadiatorPtr> inner;
    switch (element.kind) {
    case Element::Kind::Piston:
        inner = factoryReadyFuture<Pxa::RadiatorPtr>(element.piston);
        break;
    case Element::Kind::Measured: {
        // Copied into locals so that the continuation holds its own values and does not refer to
        // the factory or the element, which may be destroyed by the time the measurement arrives.
        const bool test = m_test;
        const QString componentId = m_description.componentId();
        const QString name = element.measurementName;
        inner = Pxa::chainFuture(context, element.measurement,
                                 [test, componentId, name](const Pxa::RadiatorMeasurementPtr &measurement) {
                                     // A missing measurement is an error only outside test mode;
                                     // in test mode the radiator is made without one.
                                     if (!measurement && !test)
                                         throw Pxa::ConfigurationError(
                                             QStringLiteral("element (of component %1)").arg(componentId),
                                             QStringLiteral("Meaurement \"%1\" not known.").arg(name));
                                     return factoryReadyFuture<Pxa::RadiatorPtr>(
                                         std::make_shared<Pxa::MeasuredRadiator>(measurement));
                                 });
        break;
    }
    case Element::Kind::Composite: {
        std::vector<QFuture<Pxa::RadiatorPtr>> members;
        members.reserve(element.members.size());
        for (const Element &member : element.members)
            members.push_back(start(member));
        // The assembled composite arrives by const reference and as a value, so it is copied into
        // a shared object that can be passed on as a RadiatorPtr like the other kinds.
        inner = Pxa::chainFuture(context, assembleFactoryComposite(context, members),
                                 [](const Pxa::CompositeRadiator &composite) {
                                     return factoryReadyFuture<Pxa::RadiatorPtr>(
                                         std::make_shared<Pxa::CompositeRadiator>(composite));
                                 });
        break;
    }
    }
    // Copies again, for the same reason as in the measured case: the finishing step can run long
    // after this call has returned.
    const Pxa::Placement placement = element.placement;
    const double rated = element.ratedVoltageSquared;
    const Pxa::FilterPtr filter = element.filter;
    return Pxa::chainFuture(context, inner, [placement, rated, filter](const Pxa::RadiatorPtr &radiator) {
        return factoryReadyFuture(finishFactoryRadiator(radiator, placement, rated, filter));
    });
}

// The component level differs from a composite element: it has no placement, rated voltage or
// filter of its own, so the assembled composite is returned without a finishing step.
QFuture<Pxa::CompositeRadiator> RadiatorFactory::start(const Component &component) const
{
    QObject *context = QCoreApplication::instance();
    if (!context)
        return factoryCanceledFuture<Pxa::CompositeRadiator>();
    std::vector<QFuture<Pxa::RadiatorPtr>> members;
    members.reserve(component.elements.size());
    for (const Element &element : component.elements)
        members.push_back(start(element));
    return assembleFactoryComposite(context, members);
}

// Needs neither an application object nor an event loop, which lets a description call it from its
// constructor. One element that cannot be built leaves the whole result empty.
std::optional<Pxa::CompositeRadiator> RadiatorFactory::buildNow(const Component &component)
{
    if (component.elements.empty())
        return std::nullopt;
    Pxa::CompositeRadiator composite;
    for (const Element &element : component.elements) {
        const Pxa::RadiatorPtr radiator = makeFactoryElementNow(element);
        if (!radiator)
            return std::nullopt;
        composite.addRadiator(radiator->clone());
    }
    return composite;
}

} // namespace Pxl
