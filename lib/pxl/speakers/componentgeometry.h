#pragma once

#include "pxa/json/jsonpathobject.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Pxl {

class GeomJsonRenderer;
class SpeakerComponentLibrary;

// The mechanical part of a loudspeaker cabinet or a rigging frame: its body
// (weight, outline, picture) and how it hangs (pivot points and the rigging
// connections it offers to other parts, each with its allowed angles, a load
// limit and anchor points). Read once from the part's JSON object and
// read-only afterwards. Positions are in metres, angles in degrees.
class ComponentGeometry
{
public:
    using Vector3 = std::array<double, 3>;

    // A rigging connection to another part.
    struct Connection
    {
        std::vector<double> allowedAngles;
        QStringList allowedAngleNamesList;
        Vector3 shift{0.0, 0.0, 0.0};
        std::optional<double> loadLimit;
        Vector3 rearAnchor{0.0, 0.0, 0.0};
    };
    // (target id, configuration id); an empty configuration id applies in
    // every configuration.
    using ConnectionKey = std::pair<QString, QString>;

    // Pictures above this size in either direction are not kept.
    static constexpr int maxPictureSide = 4096;

    ComponentGeometry();
    // Reads the part; the files it names ("cabinet", "picture") come from the
    // archive through the library. Throws Pxa::ConfigurationError or
    // Pxa::ConfigurationErrorJP.
    ComponentGeometry(const Pxa::JsonPathObject &json, const QString &definitionId, const QString &partId,
                      const QString &archive, SpeakerComponentLibrary &library);

    // The connection to the target under a configuration: the entry for that
    // configuration, else the unrestricted one, else an empty connection.
    Connection connection(const QString &targetId, const QString &configurationId) const;
    // The connection's angle names, or each angle written as "%1°" with one
    // decimal in the default locale.
    QStringList allowedAngleNames(const QString &targetId, const QString &configurationId) const;
    // nextPivot plus the connection's shift.
    Vector3 nextPivotFor(const QString &targetId, const QString &configurationId) const;
    // The length of nextPivot, computed in single precision.
    double pivotDistance() const;
    // The targets of this part's connections that apply in the configuration
    // and that the speaker system lists as components or frames (both lists as
    // the system gives them, restricted to what the library knows), in
    // connection order; a target with an unrestricted and a matching restricted
    // entry comes twice.
    QStringList connectableIds(const QStringList &systemComponentIds, const QStringList &systemFrameIds,
                               const QString &configurationId) const;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    double weight() const { return m_weight; }
    bool turnedOnGround() const { return m_turnedOnGround; }
    bool hiddenInPartsList() const { return m_hiddenInPartsList; }
    const std::shared_ptr<GeomJsonRenderer> &cabinet() const { return m_cabinet; }
    const QString &pictureName() const { return m_pictureName; }
    // Kept as an image (descriptions are read on worker threads); it becomes a
    // bitmap where it is drawn. Null when there is none.
    const QImage &picture() const { return m_picture; }
    const std::map<ConnectionKey, Connection> &connections() const { return m_connections; }
    const Vector3 &nextPivot() const { return m_nextPivot; }
    const Vector3 &gravityCentre() const { return m_gravityCentre; }
    const Vector3 &groundPosition() const { return m_groundPosition; }
    const Vector3 &auxPoint() const { return m_auxPoint; }
    const Vector3 &move() const { return m_move; }
    // The "rotate" values in reverse order.
    const Vector3 &rotation() const { return m_rotation; }

private:
    void readPicture(const QString &archive, SpeakerComponentLibrary &library);
    void readConnection(const Pxa::JsonPathObject &entry, const QString &definitionId);

    QString m_id;
    QString m_name;
    double m_weight = 0.0;
    bool m_turnedOnGround = true;
    bool m_hiddenInPartsList = false;
    std::shared_ptr<GeomJsonRenderer> m_cabinet;
    QString m_pictureName;
    QImage m_picture;
    std::map<ConnectionKey, Connection> m_connections;
    Vector3 m_nextPivot{0.0, 0.0, 0.0};
    Vector3 m_gravityCentre{0.0, 0.0, 0.0};
    Vector3 m_groundPosition{0.0, 0.0, 0.0};
    Vector3 m_auxPoint{0.0, 0.0, 0.0};
    Vector3 m_move{0.0, 0.0, 0.0};
    Vector3 m_rotation{0.0, 0.0, 0.0};
};

} // namespace Pxl
