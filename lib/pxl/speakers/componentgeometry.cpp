/*
 * Builds the geometry of one loudspeaker part from its JSON description and answers how the part
 * joins to others. The constructor reads the fields, passes the weight, points and angles through
 * the GeometryLimits checks, and gets the cabinet and the optional picture from the component
 * library. Its connections go into one map keyed by target id and configuration id. The queries
 * for pivots, angle names and connectable parts work on that map or on the stored pivot and change
 * nothing. A picture that cannot be used only logs a warning, while angle names that do not match
 * their angles throw out of the constructor.
 */
#include "pxl/speakers/componentgeometry.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/geometry/geometrylimits.h"
#include "pxl/geometry/geomjsonrenderer.h"
#include "pxl/geometry/localid.h"
#include "pxl/speakers/speakercomponentlibrary.h"

#include <QBuffer>
#include <QImageReader>
#include <QLocale>

#include <cmath>

namespace Pxl {

namespace {

// A point of the part in metres, refused when it cannot be a part's geometry.
ComponentGeometry::Vector3 componentGeometryPoint(const Pxa::JsonPathObject &json, const QString &key,
                                                  const ComponentGeometry::Vector3 &point)
{
    // The key only names the field in the path handed to the check; the caller has read the value
    // itself, so both must name the same field.
    return GeometryLimits::checked(point, json.path().child(key).toString());
}

} // namespace

ComponentGeometry::ComponentGeometry() = default;

ComponentGeometry::ComponentGeometry(const Pxa::JsonPathObject &json, const QString &definitionId,
                                     const QString &partId, const QString &archive,
                                     SpeakerComponentLibrary &library)
    : m_id(partId)
{
    m_name = json.requireString(QStringLiteral("name"));
    m_weight = GeometryLimits::checkedWeight(json.requireDouble(QStringLiteral("weight")),
                                             json.path().child(QStringLiteral("weight")).toString());
    m_turnedOnGround = json.boolOr(QStringLiteral("is_turned_on_ground"), true);
    m_hiddenInPartsList = json.boolOr(QStringLiteral("is_hidden_in_parts_list"), false);

    const QString cabinetFile = json.requireString(QStringLiteral("cabinet"));
    m_cabinet = library.cabinet(archive, cabinetFile);

    m_pictureName = json.stringOr(QStringLiteral("picture"), QString());
    // m_pictureName must be set by now: readPicture takes the file name from it, and m_id for its
    // warnings.
    if (!m_pictureName.isEmpty())
        readPicture(archive, library);

    const Vector3 zero{0.0, 0.0, 0.0};
    m_nextPivot = componentGeometryPoint(json, QStringLiteral("next_pivot"), json.requireVector3(QStringLiteral("next_pivot")));
    m_gravityCentre = componentGeometryPoint(json, QStringLiteral("gravity_centre"),
                                             json.vector3Or(QStringLiteral("gravity_centre"), zero));
    m_groundPosition = componentGeometryPoint(json, QStringLiteral("ground_position"),
                                              json.vector3Or(QStringLiteral("ground_position"), zero));
    m_move = componentGeometryPoint(json, QStringLiteral("move"), json.vector3Or(QStringLiteral("move"), zero));
    if (json.contains(QStringLiteral("connections"))) {
        for (const Pxa::JsonPathObject &entry : json.requireArray(QStringLiteral("connections")).requireObjects())
            readConnection(entry, definitionId);
    }
    const Vector3 rotate = GeometryLimits::checkedAngles(json.vector3Or(QStringLiteral("rotate"), zero),
                                                         json.path().child(QStringLiteral("rotate")).toString());
    // The order is reversed: a "rotate" of [10, 20, 30] is stored as {30, 20, 10}. Code that
    // compares m_rotation with the JSON must swap the first and last values.
    m_rotation = {rotate[2], rotate[1], rotate[0]};
}

void ComponentGeometry::readPicture(const QString &archive, SpeakerComponentLibrary &library)
{
    // The buffer reads from this array without owning it, so the array has to outlive the buffer
    // and the reader.
    QByteArray bytes = library.archiveFile(archive, m_pictureName);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the header: a picture too large to keep is never decoded.
    const QSize size = reader.size();
    // A header that cannot be read gives an invalid size of -1 x -1, which passes this test; the
    // read below then fails and logs the reason.
    if (size.width() > maxPictureSide || size.height() > maxPictureSide) {
        qCWarning(lcSpeakers).noquote() << "Picture" << m_pictureName << "of" << m_id << "is larger than"
                                        << maxPictureSide << "x" << maxPictureSide << "pixels; it is not shown.";
        return;
    }
    // Decoded into a local image, so that a failed read leaves m_picture as it was.
    QImage picture;
    if (!reader.read(&picture)) {
        qCWarning(lcSpeakers).noquote() << "Picture" << m_pictureName << "of" << m_id
                                        << "cannot be decoded:" << reader.errorString();
        return;
    }
    m_picture = picture;
}

void ComponentGeometry::readConnection(const Pxa::JsonPathObject &entry, const QString &definitionId)
{
    Connection connection;
    const double loadLimit = entry.doubleOr(QStringLiteral("load_limit"), -1.0);
    // A missing limit reads as -1, so missing, zero and negative limits all keep the default of
    // Connection.
    if (loadLimit > 0.0)
        connection.loadLimit = loadLimit;
    const QVector<double> angles = entry.requireDoubleVector(QStringLiteral("allowed_angles"));
    connection.allowedAngles.assign(angles.begin(), angles.end());
    if (entry.contains(QStringLiteral("allowed_angle_names"))) {
        connection.allowedAngleNamesList = entry.requireStringList(QStringLiteral("allowed_angle_names"));
        // Names belong to angles by position. A list that is present but empty is also refused
        // unless there are no angles.
        if (connection.allowedAngleNamesList.size() != angles.size())
            throw Pxa::ConfigurationError(QStringLiteral("allowed_angle_names"),
                                          QStringLiteral("Size needs to match allowed_angles"));
    }
    const Vector3 zero{0.0, 0.0, 0.0};
    connection.shift = componentGeometryPoint(entry, QStringLiteral("shift"), entry.vector3Or(QStringLiteral("shift"), zero));
    connection.rearAnchor = componentGeometryPoint(entry, QStringLiteral("rear_anchor"),
                                                   entry.vector3Or(QStringLiteral("rear_anchor"), zero));
    const QString target = expandLocalId(entry.requireString(QStringLiteral("to")), definitionId);
    const QString configuration =
        expandLocalId(entry.stringOr(QStringLiteral("restrict_to_configuration"), QString()), definitionId);
    // A later entry for the same target and configuration replaces the earlier one. The keys are
    // ids as expandLocalId returns them, so lookups must pass that form.
    m_connections[{target, configuration}] = connection;
}

ComponentGeometry::Connection ComponentGeometry::connection(const QString &targetId,
                                                            const QString &configurationId) const
{
    auto it = m_connections.find({targetId, configurationId});
    if (it != m_connections.end())
        return it->second;
    // No entry for this very configuration: the target's entry stored with an empty configuration
    // serves instead. The order matters, since a restricted entry must win over the general one.
    it = m_connections.find({targetId, QString()});
    if (it != m_connections.end())
        return it->second;
    // An unknown target is no error; the caller gets a default Connection and cannot tell it from
    // a stored one by the call alone.
    return Connection();
}

QStringList ComponentGeometry::allowedAngleNames(const QString &targetId, const QString &configurationId) const
{
    const Connection c = connection(targetId, configurationId);
    // Names from the JSON win as they are. Otherwise each angle is written with one decimal in the
    // default locale, so 2.5 becomes "2.5°" in English and "2,5°" in German.
    if (!c.allowedAngleNamesList.isEmpty())
        return c.allowedAngleNamesList;
    QStringList names;
    const QLocale locale;
    for (double angle : c.allowedAngles)
        names.append(QStringLiteral("%1°").arg(locale.toString(angle, 'f', 1)));
    return names;
}

ComponentGeometry::Vector3 ComponentGeometry::nextPivotFor(const QString &targetId,
                                                           const QString &configurationId) const
{
    // The shift is added to the part's own pivot: {0, 0, -0.4} with a shift of {0.02, 0, 0} gives
    // {0.02, 0, -0.4}.
    const Vector3 shift = connection(targetId, configurationId).shift;
    return {m_nextPivot[0] + shift[0], m_nextPivot[1] + shift[1], m_nextPivot[2] + shift[2]};
}

// Length of the part's own pivot vector, without any connection's shift. It is computed in single
// precision, so compare it with double results using a tolerance.
double ComponentGeometry::pivotDistance() const
{
    const float x = float(m_nextPivot[0]);
    const float y = float(m_nextPivot[1]);
    const float z = float(m_nextPivot[2]);
    return double(std::sqrt(x * x + y * y + z * z));
}

QStringList ComponentGeometry::connectableIds(const QStringList &systemComponentIds,
                                              const QStringList &systemFrameIds,
                                              const QString &configurationId) const
{
    QStringList result;
    for (const auto &entry : m_connections) {
        const QString &target = entry.first.first;
        const QString &configuration = entry.first.second;
        // Entries without a configuration fit every one. A target with both a general entry and
        // one for this configuration is therefore appended twice.
        if (!configuration.isEmpty() && configuration != configurationId)
            continue;
        if (systemComponentIds.contains(target) || systemFrameIds.contains(target))
            result.append(target);
    }
    return result;
}

} // namespace Pxl
