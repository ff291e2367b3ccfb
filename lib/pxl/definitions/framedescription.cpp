/*
 * Reads a rigging frame from its JSON object: category and geometry first, then the pin points,
 * then the optional limits on component numbers. Missing limits are normal, while a malformed pin
 * point or limit value throws and ends construction. Later lookups use only the stored map.
 */
#include "pxl/definitions/framedescription.h"

#include <QJsonArray>

#include "pxa/json/jsonerrors.h"
#include "pxa/json/jsonpatharray.h"
#include "pxa/json/jsonpathobject.h"
#include "pxl/geometry/geometrylimits.h"

namespace Pxl {

QVector<PinPoint> readPinPoints(const Pxa::JsonPathArray &array)
{
    QVector<PinPoint> points;
    points.reserve(array.size());
    for (const QJsonValue &v : array.array()) {
        const QJsonArray xyz = v.toArray();
        // toArray() gives an empty array for any other kind of value, so the element is tested as
        // an array of three before at() is used.
        if (!v.isArray() || xyz.size() != 3 || !xyz.at(0).isDouble() || !xyz.at(1).isDouble()
            || !xyz.at(2).isDouble())
            throw Pxa::ConfigurationErrorJP(array.path().toString(),
                                            QStringLiteral("Expecting an array with 3 coordinates."));
        // The size before the append is the index of the element being read, so the third point is
        // checked under child 2 of the array's path.
        points.append(GeometryLimits::checked({xyz.at(0).toDouble(), xyz.at(1).toDouble(), xyz.at(2).toDouble()},
                                              array.path().child(points.size()).toString()));
    }
    return points;
}

FrameDescription::FrameDescription(const Pxa::JsonPathObject &object, const QString &dsdId,
                                   const QString &frameId, const QString &archivePath,
                                   SpeakerComponentLibrary &library)
    : m_category(object.requireInt(QStringLiteral("frame_category")))
    , m_geometry(object, dsdId, frameId, archivePath, library)
{
    m_pinPoints = readPinPoints(object.requireArray(QStringLiteral("pin_points")));
    const auto limit = object.optionalObject(QStringLiteral("limit"));
    const auto number = limit ? limit->optionalObject(QStringLiteral("number")) : std::nullopt;
    if (!number)
        return;
    for (auto it = number->object().constBegin(); it != number->object().constEnd(); ++it)
        m_numberLimits.insert(it.key(), number->requireInt(it.key()));
}

std::optional<qint32> FrameDescription::numberLimit(const QString &key) const
{
    // An empty result means that no limit was given, which callers can tell apart from a stored
    // limit of 0.
    const auto it = m_numberLimits.constFind(key);
    if (it == m_numberLimits.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace Pxl
