#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

#include "pxl/speakers/componentgeometry.h"

namespace Pxa {
class JsonPathArray;
class JsonPathObject;
} // namespace Pxa

namespace Pxl {

class SpeakerComponentLibrary;

using PinPoint = std::array<double, 3>;

// Each element an array of exactly three numbers, else "Expecting an array
// with 3 coordinates." at the array.
QVector<PinPoint> readPinPoints(const Pxa::JsonPathArray &array);

// A rigging frame of a speaker definition: its category, pin points and the
// limits of how many components (in total, "total", or by component id) it
// carries.
class FrameDescription
{
public:
    FrameDescription() = default;
    // The geometry's files come from the archive through the library.
    FrameDescription(const Pxa::JsonPathObject &object, const QString &dsdId, const QString &frameId,
                     const QString &archivePath, SpeakerComponentLibrary &library);

    qint32 category() const { return m_category; }
    const QString &id() const { return m_geometry.id(); }
    const ComponentGeometry &geometry() const { return m_geometry; }
    const QMap<QString, qint32> &numberLimits() const { return m_numberLimits; }
    const QVector<PinPoint> &pinPoints() const { return m_pinPoints; }
    std::optional<qint32> numberLimit(const QString &key) const;

private:
    qint32 m_category = 0;
    ComponentGeometry m_geometry;
    QMap<QString, qint32> m_numberLimits;
    QVector<PinPoint> m_pinPoints;
};

} // namespace Pxl
