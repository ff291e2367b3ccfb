/*
 * Stateless text building for item labels: names become escaped bold markup, coordinates one line
 * of fixed-point numbers.
 */
#include "scenario/venue/venuelabels.h"

#include <QLocale>

namespace VenueLabels {

QString boldName(const QString &name)
{
    return QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>");
}

QString positionLine(const QVector3D &p)
{
    // 1.5 reads 1.50 or 1,50, as the default locale has it.
    const QLocale locale;
    return QStringLiteral("x = %1 m | y = %2 m | z = %3 m")
        .arg(locale.toString(double(p.x()), 'f', 2), locale.toString(double(p.y()), 'f', 2),
             locale.toString(double(p.z()), 'f', 2));
}

} // namespace VenueLabels
