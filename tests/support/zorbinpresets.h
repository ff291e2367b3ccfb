#pragma once

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/presetdescriptionreader.h"
#include "pxa/tree/treeitem.h"
#include "support/faxdescription.h"

// The shipped descriptions of the main amplifier family, read from the
// embedded configuration files.
struct ZorBinDescriptions
{
    Pxa::PresetDescription zor6500;
    Pxa::PresetDescription zor6401;

    ZorBinDescriptions()
    {
        readFaxDescription(QStringLiteral(":/fax/dsp.fax"), &zor6500);
        readFaxDescription(QStringLiteral(":/fax/dsp2.fax"), &zor6401);
    }
};

// Prints a tree one item a line: address and value, for comparing presets.
inline void dumpTree(const Pxa::TreeItem *item, const QString &prefix, QStringList &out)
{
    const QString here = prefix + QLatin1Char('/') + item->xmlTag() + QLatin1Char('[') +
                         QString::number(item->indexAmongSiblings()) + QLatin1Char(']');
    const QVariant v = item->value();
    QString text;
    if (v.userType() == Pxa::floatVectorTypeId()) {
        const FloatVector f = v.value<FloatVector>();
        text = QStringLiteral("FloatVector(%1)").arg(f.size());
        for (float x : f)
            text += QLatin1Char(' ') + QString::number(double(x), 'g', 9);
    } else {
        text = v.toString();
    }
    out << here + QStringLiteral(" = ") + text;
    for (const Pxa::TreeItem *c : item->children())
        dumpTree(c, here, out);
}

// Sorted, so that the order between children of different tags does not
// count; children of one tag keep their positions in their addresses.
inline QStringList dumpPreset(const Pxa::DPreset &p)
{
    QStringList out;
    dumpTree(p.root(), QString(), out);
    out.sort();
    return out;
}
