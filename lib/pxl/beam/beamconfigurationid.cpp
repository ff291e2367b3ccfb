#include "pxl/beam/beamconfigurationid.h"

#include <QCryptographicHash>
#include <QDataStream>

namespace Pxl {

QByteArray beamConfigurationId(const BeamGeometrySystem &system, const QMap<qint32, Mom::AreaType> &areaTypes,
                               const QMap<qint32, BeamGeometryArea> &areas)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);

    out << system.x << system.y << system.z << system.dirPhi << system.baseSetup
        << qint32(system.components.size());
    for (const BeamGeometrySystem::Component &component : system.components)
        out << component.typeKey << component.mountAngle;

    for (auto it = areaTypes.cbegin(); it != areaTypes.cend(); ++it) {
        if (it.value() == Mom::Ignore)
            continue;
        const auto area = areas.constFind(it.key());
        if (area == areas.cend()) {
            out << QStringLiteral("\nFAIL") << it.key();
            continue;
        }
        out << it.key() << qint32(it.value()) << area->shape << qint32(area->outline.size());
        for (const BeamGeometryArea::Point &point : area->outline)
            out << point.x << point.y << point.z;
    }

    return QCryptographicHash::hash(record, QCryptographicHash::Md5)
        .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
}

} // namespace Pxl
