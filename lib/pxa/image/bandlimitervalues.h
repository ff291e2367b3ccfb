#pragma once

#include <QString>

#include "pxa/image/bandlimiterview.h"
#include "pxa/image/bandpeaklimiterview.h"
#include "pxa/image/bandrmslimiterview.h"
#include "pxa/image/binarymapperbase.h"
#include "pxa/tree/treeitem.h"

namespace Pxa {

// The values of a band limiter item that the fields of its family record
// hold, written and read alike in every family. An item gives its values to
// the fields its record has: the shared ones ("powerthreshold", "active"),
// and those of a peak ("attack-rate", "release-rate", "lookahead") or an RMS
// limiter ("timeconstant", "release-rate"). The limiter's EQs and the
// family's own fields are the family's.
class BandLimiterValues
{
public:
    template<typename T>
    static void writeShared(const TreeItem *item, BandLimiterView<T> &view)
    {
        view.setPowerThreshold(BinaryMapperBase::childBinary(item, QStringLiteral("powerthreshold")));
        view.setActive(BinaryMapperBase::childFlag(item, QStringLiteral("active")));
    }
    template<typename T>
    static void write(const TreeItem *item, BandPeakLimiterView<T> &view)
    {
        view.setAttackRate(BinaryMapperBase::childBinary(item, QStringLiteral("attack-rate")));
        view.setReleaseRate(BinaryMapperBase::childBinary(item, QStringLiteral("release-rate")));
        writeShared(item, view);
        view.setLookahead(BinaryMapperBase::childFlag(item, QStringLiteral("lookahead")));
    }
    template<typename T>
    static void write(const TreeItem *item, BandRmsLimiterView<T> &view)
    {
        view.setTimeConstant(BinaryMapperBase::childBinary(item, QStringLiteral("timeconstant")));
        view.setReleaseRate(BinaryMapperBase::childBinary(item, QStringLiteral("release-rate")));
        writeShared(item, view);
    }

    template<typename T>
    static void readShared(TreeItem *item, const BandLimiterView<T> &view)
    {
        item->setChildBinaryValue(QStringLiteral("powerthreshold"), view.powerThreshold());
        item->setChildValue(QStringLiteral("active"), view.active());
    }
    template<typename T>
    static void read(TreeItem *item, const BandPeakLimiterView<T> &view)
    {
        item->setChildBinaryValue(QStringLiteral("attack-rate"), view.attackRate());
        item->setChildBinaryValue(QStringLiteral("release-rate"), view.releaseRate());
        readShared(item, view);
        item->setChildValue(QStringLiteral("lookahead"), view.lookahead());
    }
    template<typename T>
    static void read(TreeItem *item, const BandRmsLimiterView<T> &view)
    {
        item->setChildBinaryValue(QStringLiteral("timeconstant"), view.timeConstant());
        item->setChildBinaryValue(QStringLiteral("release-rate"), view.releaseRate());
        readShared(item, view);
    }
};

} // namespace Pxa
