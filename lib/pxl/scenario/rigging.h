#pragma once

#include <QMetaType>
#include <QString>
#include <QVector3D>
#include <QVector>

#include "pxl/scenario/riggabledeviceobject.h"
#include "pxl/scenario/scenariospeakerlibrary.h"

namespace Pxl {

// The setting of one component of a loudspeaker system as a value: the
// description its type stands for (a speaker component or a frame, known by
// kind and id), the mount angle, the gain and the filter setting. Compared
// field by field.
struct ComponentSetting
{
    enum class Kind { None, SpeakerComponent, Frame };

    Kind kind = Kind::None;
    // The id of the description; empty for the default frame (a type the
    // speaker library does not hold).
    QString id;
    double mountAngle = 0.0;
    double gain = 0.0;
    int filterSetting = 0;

    bool isSpeakerComponent() const { return kind == Kind::SpeakerComponent; }
    // The id of the description held; throws std::bad_variant_access when the
    // setting holds none.
    QString typeId() const;

    bool operator==(const ComponentSetting &other) const;
    bool operator!=(const ComponentSetting &other) const { return !(*this == other); }
};

// The setting of the component a proxy reaches: its speaker-component
// description with the row's values; otherwise the frame (found or default)
// with its mount angle, gain 0 and filter setting -1.
ComponentSetting componentSettingOf(const RiggableDeviceObject::ComponentProxy &component);

// The rigging of one loudspeaker system as a value, which can be applied to
// another system.
struct RiggingSummary
{
    ScenarioSpeakerLibrary::SystemInfo system;
    bool isManualPinpoint = false;
    int pinpoint = -1;
    QVector<ComponentSetting> components;
};

// Equal when both system ids are set and equal, the pin-point choice is the
// same and the components are pairwise of the same (set) description id with
// exactly equal mount angle, gain and filter setting. A summary without a
// system id equals nothing, not even itself.
bool operator==(const RiggingSummary &a, const RiggingSummary &b);
inline bool operator!=(const RiggingSummary &a, const RiggingSummary &b)
{
    return !(a == b);
}

// The filter set that the system's filter-set rules select for the summary's
// components: the first rule whose least numbers of components are all met
// (a rule without conditions always is); empty when none is.
QString selectFilterset(const RiggingSummary &summary);

// The lines of the summary's text: names and filter settings looked up in
// the library (empty without one). An entry that holds no description throws
// std::bad_variant_access.
struct RiggingSummaryLines;
RiggingSummaryLines riggingSummaryLines(const RiggingSummary &summary, const ScenarioSpeakerLibrary *library);

// Registers the summary under "Pxl::RiggingSummary" with its equality, so
// that variants holding summaries compare as summaries do. Idempotent.
int registerRiggingSummaryMetaType();

// The forces on the front and rear pin of a link that carries a load of the
// weight whose centre of gravity is at the centre; the points are in the
// vertical plane of the system (x horizontal, z up), the y values unused.
struct PinForces
{
    double front = 0.0;
    double rear = 0.0;
};
PinForces pinForces(double weight, const QVector3D &centre, const QVector3D &frontPin, const QVector3D &rearPin);

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::RiggingSummary)
