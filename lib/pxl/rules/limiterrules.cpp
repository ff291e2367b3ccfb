/*
 * Brings the peak and RMS limiters of an output into the state that its limiter type demands, and
 * tests whether they are in that state. adaptOutputToLimiterType writes the switches and band
 * filters for a new type; limiterTypeConsistent reads the stored type and checks the same layout.
 * In both, index 0 is the full-range or low band and index 1 the high band. A change to one type's
 * layout therefore has to be made in both functions.
 */
#include "pxl/rules/limiterrules.h"

#include <QStringList>

#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/childspec.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeutils.h"
#include "pxl/core/logcategories.h"
#include "pxl/rules/presetaddresses.h"

namespace Pxl {

namespace {

const QString limiterrulesTagActive = QStringLiteral("active");
const QString tagEq = QStringLiteral("eq");
const QString tagEqType = QStringLiteral("eqtype");
const QString tagPeak = QStringLiteral("band-peaklimiter");
const QString tagRms = QStringLiteral("band-rmslimiter");

// Limiter types of an output, the indexes of the "limiter-type" list.
enum LimiterType { Simple = 0, TwoBand = 1, Custom = 2, Off = 3 };
// Band-splitting filters of the two-band limiter, indexes of the "eqtype" list.
constexpr int lowPass12 = 1;
constexpr int highPass12 = 3;

// A null node counts as inactive, which lets the consistency check pass on the result of findChild
// directly.
bool isActive(const Pxa::TreeItem *node)
{
    return node && node->childValue(limiterrulesTagActive).toBool();
}

void setActive(Pxa::TreeItem *node, bool active)
{
    node->setChildValue(limiterrulesTagActive, active);
}

void switchEqsOff(Pxa::TreeItem *limiter)
{
    for (Pxa::TreeItem *eq : limiter->children(tagEq))
        setActive(eq, false);
}

// Needs a limiter that exists; unlike isActive it does not accept null.
bool anyEqActive(const Pxa::TreeItem *limiter)
{
    for (const Pxa::TreeItem *eq : limiter->children(tagEq)) {
        if (isActive(eq))
            return true;
    }
    return false;
}

// Keeps exactly one band-splitting filter of the given type, switched on, and
// switches the limiter on.
void makeBandLimiter(Pxa::TreeItem *limiter, int eqType)
{
    // The count is set first, because the filter at index 0 may not exist before.
    limiter->setChildCount(tagEq, 1);
    setActive(limiter, true);
    Pxa::TreeItem *eq = limiter->child(tagEq, 0);
    setActive(eq, true);
    eq->setChildBinaryValue(tagEqType, eqType);
}

// A band limiter of the two-band type: active, its first filter active and of the type.
bool isBandLimiter(const Pxa::TreeItem *limiter, int eqType)
{
    // Only the first filter is looked at; further filters do not make the limiter inconsistent,
    // although makeBandLimiter leaves exactly one.
    if (!isActive(limiter) || limiter->childCount(tagEq) < 1)
        return false;
    const Pxa::TreeItem *eq = limiter->child(tagEq, 0);
    return isActive(eq) && Pxa::eqTypeOf(eq) == eqType;
}

void setLimiterConfigurableOff(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress)
{
    Pxa::trySetValue(&preset, outputAddress.child(QStringLiteral("limiter-configurable")), false);
}

} // namespace

// Expects two peak and two RMS limiters below the output, and looks them up for each type, even
// for those that change no limiter.
void adaptOutputToLimiterType(Pxa::DPreset &preset, const Pxa::TIAddr &outputAddress, int limiterType)
{
    // Every item is looked up and every count checked before the first write, so
    // that an output the type cannot apply to stays as it was.
    Pxa::TreeItem *peak0 = preset.item(outputAddress.child(tagPeak, 0));
    Pxa::TreeItem *peak1 = preset.item(outputAddress.child(tagPeak, 1));
    Pxa::TreeItem *rms0 = preset.item(outputAddress.child(tagRms, 0));
    Pxa::TreeItem *rms1 = preset.item(outputAddress.child(tagRms, 1));
    const QList<Pxa::TreeItem *> limiters{peak0, peak1, rms0, rms1};

    const Pxa::TIAddr nameAddress{"device", "name"};
    qCDebug(lcRules) << "Adapting preset"
                        << (preset.exists(nameAddress) ? preset.value(nameAddress).toString() : QString())
                        << outputAddress.toString() << "to limiter type" << limiterType;

    switch (limiterType) {
    case Simple:
        setActive(peak0, true);
        switchEqsOff(peak0);
        // The second pair is only switched off. Its filters keep their settings, and
        // limiterTypeConsistent ignores them for this type too.
        setActive(peak1, false);
        setActive(rms0, true);
        switchEqsOff(rms0);
        setActive(rms1, false);
        break;
    case TwoBand:
        for (const Pxa::TreeItem *limiter : limiters) {
            // All four limiters are checked in a loop of their own, so a refusal at the last one
            // cannot leave the first ones converted. One filter must be within the allowed range:
            // 0 to 4 passes, 2 to 4 throws.
            const Pxa::ChildSpec spec = limiter->description()->childSpec(tagEq);
            if (spec.minCount > 1 || spec.maxCount < 1) {
                qCWarning(lcRules) << "Limiter type" << limiterType << "needs one filter per limiter;"
                                      << Pxa::TIAddr::fromTreeItem(limiter).toString() << "allows"
                                      << spec.minCount << "to" << spec.maxCount;
                throw Pxa::IllegalChildArraySizeError(1, limiter->xmlTag(), tagEq, spec.minCount,
                                                      spec.maxCount);
            }
        }
        makeBandLimiter(peak0, lowPass12);
        makeBandLimiter(rms0, lowPass12);
        // The limiters at index 1 take the high band, which is the order limiterTypeConsistent
        // expects.
        makeBandLimiter(peak1, highPass12);
        makeBandLimiter(rms1, highPass12);
        setLimiterConfigurableOff(preset, outputAddress);
        break;
    // The limiters stay as the previous type left them, as a starting point for free settings.
    case Custom:
        setLimiterConfigurableOff(preset, outputAddress);
        break;
    case Off:
        for (Pxa::TreeItem *limiter : limiters)
            setActive(limiter, false);
        setLimiterConfigurableOff(preset, outputAddress);
        break;
    // An unknown type changes nothing here; limiterTypeConsistent then reports it as inconsistent.
    default:
        break;
    }
}

// Compares the limiters with the stored limiter type. The output must exist, since its node is
// used without a null test. The limiter-configurable flag is not part of the comparison.
bool limiterTypeConsistent(const Pxa::DPreset &preset, int output)
{
    const Pxa::TIAddr address = outputAddr(output);
    const int limiterType = preset.value(address.child(QStringLiteral("limiter-type"))).toInt();
    const Pxa::TreeItem *node = preset.item(address);
    const QList<Pxa::TreeItem *> peaks = node->children(tagPeak);
    const QList<Pxa::TreeItem *> rmss = node->children(tagRms);

    switch (limiterType) {
    case Simple: {
        const Pxa::TreeItem *peak0 = node->findChild(tagPeak, 0);
        const Pxa::TreeItem *rms0 = node->findChild(tagRms, 0);
        // The order matters: isActive rules out null for both first limiters before anyEqActive
        // reads their filters. A missing second limiter counts as inactive and passes.
        return isActive(peak0) && isActive(rms0) && !anyEqActive(peak0) && !anyEqActive(rms0)
               && !isActive(node->findChild(tagPeak, 1)) && !isActive(node->findChild(tagRms, 1));
    }
    case TwoBand:
        // The sizes are tested first, so that first() and last() are only taken from lists with
        // two entries.
        return peaks.size() == 2 && rmss.size() == 2 && isBandLimiter(rmss.first(), lowPass12)
               && isBandLimiter(peaks.first(), lowPass12) && isBandLimiter(rmss.last(), highPass12)
               && isBandLimiter(peaks.last(), highPass12);
    case Custom:
        return true;
    case Off:
        // Covers however many limiters the output has, not only the two of each kind that the
        // adaptation switches off.
        for (const Pxa::TreeItem *limiter : peaks + rmss) {
            if (isActive(limiter))
                return false;
        }
        return true;
    default:
        qCCritical(lcRules) << "Unknown limiterType" << limiterType;
        return false;
    }
}

} // namespace Pxl
