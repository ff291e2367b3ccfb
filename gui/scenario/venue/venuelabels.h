#pragma once

#include <QString>
#include <QVector3D>

// The texts of the venue items' labels (rich text; names are escaped).
namespace VenueLabels {

// "<b>name</b>" with the name escaped.
QString boldName(const QString &name);
// "x = %1 m | y = %2 m | z = %3 m", each in the default locale, 'f', 2 decimals.
QString positionLine(const QVector3D &position);

} // namespace VenueLabels
