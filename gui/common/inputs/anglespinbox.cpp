/*
 * Accepts typed angles outside the range of the box and reduces them to one turn. The validator
 * has to let such a text pass first, since the base class would refuse it; valueFromText then does
 * the reduction. Both read the number through parse, so they agree on prefix, suffix and locale.
 */
#include "common/inputs/anglespinbox.h"

#include <QLocale>

#include <cmath>

namespace {

// Typed angles beyond a few turns are typing errors, not directions.
constexpr double kLargestTypedAngle = 3600.0;

} // namespace

AngleSpinBox::AngleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setRange(0.0, 360.0);
    setWrapping(true);
}

bool AngleSpinBox::parse(const QString &text, double *angle) const
{
    QString core = text;
    if (!prefix().isEmpty() && core.startsWith(prefix()))
        core.remove(0, prefix().size());
    if (!suffix().isEmpty() && core.endsWith(suffix()))
        core.chop(suffix().size());
    core = core.trimmed();
    bool ok = false;
    const double value = locale().toDouble(core, &ok);
    if (!ok)
        return false;
    *angle = value;
    return true;
}

QValidator::State AngleSpinBox::validate(QString &text, int &pos) const
{
    double angle = 0.0;
    // The finite check keeps out infinities and NaN, which have no remainder. Here -400 is
    // Acceptable and 3601 is Invalid.
    if (parse(text, &angle))
        return std::isfinite(angle) && std::abs(angle) <= kLargestTypedAngle ? QValidator::Acceptable
                                                                            : QValidator::Invalid;
    // "-" or an empty field on the way to a number.
    QString core = text;
    core.remove(prefix()).remove(suffix());
    core = core.trimmed();
    if (core.isEmpty() || core == locale().negativeSign() || core == locale().positiveSign())
        return QValidator::Intermediate;
    return QDoubleSpinBox::validate(text, pos);
}

double AngleSpinBox::valueFromText(const QString &text) const
{
    double angle = 0.0;
    if (!parse(text, &angle))
        return QDoubleSpinBox::valueFromText(text);
    // Values in range skip the remainder, so a typed 360 stays 360 and does not become 0.
    if (angle >= minimum() && angle <= maximum())
        return angle;
    // fmod keeps the sign of the angle: -390 gives -30 and then 330, while 400 gives 40.
    angle = std::fmod(angle, 360.0);
    // + 0.0 makes the -0 of a whole negative turn a plain 0.
    return angle < 0.0 ? angle + 360.0 : angle + 0.0;
}
