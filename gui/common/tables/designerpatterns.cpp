/*
 * Supplies the preset designer and the scenario tool with fixed numbers, parsed address patterns
 * and keys. Each accessor keeps its result in a function-local static: the first call builds it,
 * for addresses by parsing text, and later calls return a reference to the same object. The
 * references stay valid until the program's statics are destroyed.
 */
#include "common/tables/designerpatterns.h"

namespace PxaGui {

namespace DesignerPatterns {

namespace {

// Parses two comma-separated lists, values first and items second. Latin-1 decoding is enough
// because the addresses are plain ASCII.
PageCopyPatterns pagePatterns(const char *values, const char *items)
{
    return {Pxa::parseAddressPatterns(QString::fromLatin1(values)),
            Pxa::parseAddressPatterns(QString::fromLatin1(items))};
}

} // namespace

const QVector<int> &excludedDeviceTypes()
{
    static const QVector<int> types{134, 64};
    return types;
}

const QVector<int> &designerNumbers()
{
    // The order is part of the data, so a new number belongs where it should be tested. The values
    // 134 and 64 of excludedDeviceTypes also occur here.
    static const QVector<int> numbers{140, 146, 141, 147, 142, 148, 143, 149, 128, 150, 144, 151, 145,
                                      152, 155, 129, 156, 157, 130, 131, 132, 133, 0,   138, 139, 153,
                                      136, 137, 0,   154, 176, 0,   135, 0,   134, 0,   64,  65};
    return numbers;
}

const Pxa::TIBA &inputTypePattern()
{
    static const Pxa::TIBA pattern = Pxa::parseAddressPatterns(QStringLiteral("/device/input[*]/inputtype"));
    return pattern;
}

const Pxa::TIBA &inputPattern()
{
    static const Pxa::TIBA pattern = Pxa::parseAddressPatterns(QStringLiteral("/device/input[*]"));
    return pattern;
}

const PageCopyPatterns &basicPagePatterns()
{
    // Adjacent literals join into one text, so the comma that ends a line separates two addresses;
    // without it they would fuse into one.
    static const PageCopyPatterns patterns = pagePatterns(
        "/device/output[*]/delay,/device/auto-pre-delay,/device/output[*]/measurement-id,"
        "/device/measurement-mic-distance",
        "/device/output[*]/eq[*]");
    return patterns;
}

const PageCopyPatterns &crossoverPagePatterns()
{
    // The filters are items and so replaced as a whole, while the lock and FIR settings are copied
    // value by value.
    static const PageCopyPatterns patterns = pagePatterns(
        "/device/xover-type,"
        "/device/output[*]/crossover-fir/active,/device/output[*]/crossover-fir/low-pass-only,"
        "/device/output[*]/crossover-fir/characteristic[*],/device/output[*]/crossover-fir/order[*],"
        "/device/output[*]/crossover-fir/frequency[*],/device/output[*]/crossover-fir/target-delay,"
        "/device/output[*]/crossover-fir/taps,/device/output[*]/crossover-fir/smoothing-oct-fraction,"
        "/device/output[*]/crossover-fir/equalize-measurement,/device/output[*]/crossover-fir/target-spl,"
        "/device/output[*]/crossover-fir/ir-windowing,/device/output[*]/crossover-fir/use-optimizer,"
        "/device/output[*]/phase-inversion,/device/delay-locked,/device/spl-locked,"
        "/device/xover-lock[*]/frequency-locked,/device/xover-lock[*]/order-locked,"
        "/device/xover-lock[*]/characteristic-locked",
        "/device/output[*]/filter[*]");
    return patterns;
}

const PageCopyPatterns &eqPagePatterns()
{
    // The item set stays empty: the EQ page copies the inputs' "eq" children pairwise through
    // inputPattern instead.
    static const PageCopyPatterns patterns{
        Pxa::parseAddressPatterns(QStringLiteral("/device/output[*]/mute,/device/output[*]/gain")), {}};
    return patterns;
}

const PageCopyPatterns &inputPagePatterns()
{
    static const PageCopyPatterns patterns{
        Pxa::parseAddressPatterns(QStringLiteral(
            "/device/output[*]/inputtype,/device/analog-gain,/device/aes-gain,/device/ultimo-gain")),
        {}};
    return patterns;
}

const PageCopyPatterns &limiterPagePatterns()
{
    static const PageCopyPatterns patterns = pagePatterns(
        "/device/output[*]/impedance,/device/output[*]/limiter-type",
        "/device/output[*]/band-rmslimiter[*],/device/output[*]/band-peaklimiter[*],"
        "/device/output[*]/rmslimiter[*],/device/output[*]/peaklimiter[*]");
    return patterns;
}

const Pxa::TIAddr &firAddress()
{
    // Index 0 at every level makes this one concrete address, so it is parsed as a single address
    // and not as a pattern.
    static const Pxa::TIAddr address = Pxa::TIAddr::fromString(QStringLiteral("/device[0]/input[0]/fir[0]"));
    return address;
}

const QStringList &redrawKeys()
{
    static const QStringList keys{QStringLiteral("calc.n_components_wo_baseframe"), QStringLiteral("component_type"),
                                  QStringLiteral("mount_angle"),   QStringLiteral("ls.pinpoint"),
                                  QStringLiteral("ls.cluster_setup"), QStringLiteral("ls.pos_z")};
    return keys;
}

} // namespace DesignerPatterns

} // namespace PxaGui
