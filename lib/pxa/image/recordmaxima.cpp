#include "pxa/image/recordmaxima.h"

#include <QString>

#include "pxa/tree/presetdescription.h"

namespace Pxa {

RecordMaxima RecordMaxima::of(const PresetDescription &d)
{
    const QString out = QStringLiteral("output");
    RecordMaxima m;
    m.eqIn = d.maxChildCount(QStringLiteral("input"), QStringLiteral("eq"));
    m.filters = d.maxChildCount(out, QStringLiteral("filter"));
    m.peak = d.maxChildCount(out, QStringLiteral("peaklimiter"))
             + d.maxChildCount(out, QStringLiteral("band-peaklimiter"));
    m.rms = d.maxChildCount(out, QStringLiteral("rmslimiter"))
            + d.maxChildCount(out, QStringLiteral("band-rmslimiter"));
    return m;
}

} // namespace Pxa
