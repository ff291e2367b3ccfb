/*
 * Translates common parameter tags to small numeric ids and back. One table, built on first use,
 * holds both directions, filled in the same loop so that they agree.
 */
#include "pxa/tree/parametertagtable.h"

#include <QHash>
#include <QVector>

namespace Pxa {

namespace {

struct TagTable
{
    QVector<QString> tags; // by id; index 0 unused
    QHash<QString, int> ids;

    TagTable()
    {
        // The position in this list, counted from 1, is the id: "input" is 1, "output" 2, "eq" 3.
        // Moving or inserting a name would shift the ids in binary paths.
        static const char *const names[] = {
            "input", "output", "eq", "gain", "eqtype", "frequency", "quality", "active", "mute", "delay",
            "phase-inversion", "post-fir-delay", "filter", "characteristic", "order", "matrix", "name",
            "automixer", "phantom-power", "highpass", "attenuate", "auto-range", "sensitivity",
            "sensitivity-min", "sensitivity-max", "auto-mute", "open-mic-control", "time-to-rise",
            "time-to-fall", "activity-threshold", "mute-threshold", "time-to-rise-solo",
            "time-to-fall-solo", "activity-threshold-solo", "gain-inactive-mic", "threshold-inc-per-mic",
            "automixer-solo", "compressor", "threshold", "attack", "release", "hold-time", "ratio",
            "auto-gain-flag", "settings-lib-id", "group-id", "stereo-link", "solo", "bypass-delay",
            "bypass-eq", "colour", "inputtype", "analog-gain", "aes-gain", "ultimo-gain", "delay192",
        };
        // Fills index 0, so the first name gets id 1 and 0 stays free to mean unknown.
        tags.append(QString());
        for (const char *name : names) {
            // Must run before the append: the size is still the index this tag will get.
            ids.insert(QString::fromLatin1(name), tags.size());
            tags.append(QString::fromLatin1(name));
        }
    }
};

const TagTable &table()
{
    static const TagTable instance;
    return instance;
}

} // namespace

int tagIdOfTag(const QString &tag)
{
    return table().ids.value(tag, 0);
}

QString tagOfTagId(int id)
{
    const TagTable &t = table();
    if (id <= 0 || id >= t.tags.size())
        return QString();
    return t.tags.at(id);
}

} // namespace Pxa
