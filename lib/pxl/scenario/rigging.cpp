/*
 * Turns the rigging of a loudspeaker system into plain values and works on them.
 * componentSettingOf() reads one component through its proxy into a setting; summaries made of
 * such settings are then compared, laid out as text lines or matched against the system's
 * filter-set rules. The kind of a setting decides how its id, gain and filter setting are to be
 * read. pinForces() stands apart and needs only a weight and three points.
 */
#include "pxl/scenario/rigging.h"
#include "pxl/scenario/synctexts.h"

#include <QtMath>

#include <cmath>
#include <variant>

namespace Pxl {

QString ComponentSetting::typeId() const
{
    if (kind == Kind::None)
        throw std::bad_variant_access();
    return id;
}

// Two default frames, both with an empty id, can be equal here, whereas the comparison of
// summaries refuses empty ids. Angles and gains are compared exactly, without a tolerance.
bool ComponentSetting::operator==(const ComponentSetting &other) const
{
    return kind == other.kind && id == other.id && mountAngle == other.mountAngle && gain == other.gain
        && filterSetting == other.filterSetting;
}

ComponentSetting componentSettingOf(const RiggableDeviceObject::ComponentProxy &component)
{
    RiggableDeviceObject *owner = component.owner();
    ScenarioSpeakerLibrary *library = owner ? owner->speakerLibrary() : nullptr;
    const QString type = component.componentType();
    const ScenarioSpeakerLibrary::ComponentInfo info =
        library ? library->componentInfo(type) : ScenarioSpeakerLibrary::ComponentInfo();
    ComponentSetting setting;
    setting.mountAngle = component.value(QStringLiteral("mount_angle")).toDouble();
    if (info.category == 0) {
        setting.kind = ComponentSetting::Kind::SpeakerComponent;
        setting.id = type;
        setting.gain = component.value(QStringLiteral("gain")).toDouble();
        setting.filterSetting = component.filterSetting();
        return setting;
    }
    // A frame, or the default frame (no id) for a type nobody describes.
    setting.kind = ComponentSetting::Kind::Frame;
    setting.id = info.category == 1 ? type : QString();
    // Fixed values instead of the row's, so that a gain or filter setting stored with a frame
    // cannot make two equal frames differ.
    setting.gain = 0.0;
    setting.filterSetting = -1;
    return setting;
}

bool operator==(const RiggingSummary &a, const RiggingSummary &b)
{
    // Testing one side for an empty id is enough, since the other must then equal a set id.
    if (a.system.systemId.isEmpty() || a.system.systemId != b.system.systemId)
        return false;
    if (a.isManualPinpoint != b.isManualPinpoint || a.pinpoint != b.pinpoint)
        return false;
    if (a.components.size() != b.components.size())
        return false;
    for (int i = 0; i < a.components.size(); ++i) {
        const ComponentSetting &x = a.components[i];
        const ComponentSetting &y = b.components[i];
        if (x.id.isEmpty() || x.id != y.id)
            return false;
        if (x.mountAngle != y.mountAngle || x.gain != y.gain || x.filterSetting != y.filterSetting)
            return false;
    }
    return true;
}

RiggingSummaryLines riggingSummaryLines(const RiggingSummary &summary, const ScenarioSpeakerLibrary *library)
{
    RiggingSummaryLines lines;
    lines.systemName = summary.system.name;
    lines.manufacturer = summary.system.manufacturer;
    lines.systemCategory = summary.system.category;
    // A pin point that was not chosen by hand is reported as -1, whatever number the summary
    // holds.
    lines.manualPinpoint = summary.isManualPinpoint ? summary.pinpoint : -1;
    for (const ComponentSetting &setting : summary.components) {
        RiggingSummaryLines::Component line;
        // Throws for a setting of kind None, which ends the whole listing rather than leaving out
        // one line.
        const QString id = setting.typeId();
        const std::optional<ComponentGeometry> geometry =
            library && !id.isEmpty() ? library->componentGeometry(id) : std::nullopt;
        line.name = geometry && !geometry->name().isEmpty() ? geometry->name() : id;
        line.mountAngle = setting.mountAngle;
        line.isSpeaker = setting.isSpeakerComponent();
        line.gainDb = setting.gain;
        if (line.isSpeaker && library)
            line.filterSettingNames = library->componentFilterSettings(id);
        line.filterSetting = setting.filterSetting;
        lines.components.append(line);
    }
    return lines;
}

// The order of the rules matters, as the first match wins. With a rule asking for two of X before
// one asking for one of X, a single X selects the second rule and two select the first; in the
// reverse order the rule for two would never be reached.
QString selectFilterset(const RiggingSummary &summary)
{
    for (const ScenarioSpeakerLibrary::FiltersetRuleInfo &rule : summary.system.filtersetRules) {
        bool satisfied = true;
        for (auto it = rule.ifContains.constBegin(); satisfied && it != rule.ifContains.constEnd(); ++it) {
            int count = 0;
            for (const ComponentSetting &component : summary.components) {
                if (component.kind != ComponentSetting::Kind::None && component.id == it.key())
                    ++count;
            }
            satisfied = count >= it.value();
        }
        if (satisfied)
            return rule.useFilterset;
    }
    return QString();
}

int registerRiggingSummaryMetaType()
{
    // The static runs the registration once, even with several threads calling. The comparator is
    // checked for first because Qt refuses a second one for the same type.
    static const int id = [] {
        const int type = qRegisterMetaType<RiggingSummary>("Pxl::RiggingSummary");
        if (!QMetaType::hasRegisteredComparators(type))
            QMetaType::registerEqualsComparator<RiggingSummary>();
        return type;
    }();
    return id;
}

namespace {

// The angle of the line from the load's centre to a pin, against the
// vertical; a pin level with the centre lies at a right angle.
float riggingPinAngle(const QVector3D &centre, const QVector3D &pin)
{
    const float dx = pin.x() - centre.x();
    const float dz = pin.z() - centre.z();
    if (dz == 0.0f)
        return float(M_PI / 2.0);
    return float(std::atan(dx / dz));
}

} // namespace

PinForces pinForces(double weight, const QVector3D &centre, const QVector3D &frontPin, const QVector3D &rearPin)
{
    const double front = riggingPinAngle(centre, frontPin);
    const double rear = riggingPinAngle(centre, rearPin);
    // Solves front * cos(f) + rear * cos(r) = weight and front * sin(f) + rear * sin(r) = 0, where
    // d equals sin(r - f). Pins at -45 and 45 degrees give d = 1, so a weight of 100 puts 70.7 on
    // each. Pins at 30 and 60 degrees give 173.2 and -100: the negative sign means that the rear
    // pin pushes. The two angles must differ, or d is 0.
    const double d = std::cos(front) * std::sin(rear) - std::cos(rear) * std::sin(front);
    return {weight * std::sin(rear) / d, -weight * std::sin(front) / d};
}

} // namespace Pxl
