/*
 * Places the sections of an image one after another and records where each begins. countsOf
 * gathers the limits from the preset description, and the main constructor checks that each count
 * fits a byte. A running position, starting after a fixed part of 96 bytes, then gives the
 * sections their offsets.
 */
#include "rqbinaddressschemer.h"

#include "core/exception.h"
#include "tree/presetdescription.h"

namespace RqBin {

namespace {

quint8 count8(int n, const char *what)
{
    if (n < 0 || n > 255)
        throw Pxa::TreeExportFailure(QStringLiteral("Preset does not fit the image: %1 is %2, at most %3 possible")
                                         .arg(QLatin1String(what))
                                         .arg(n)
                                         .arg(255));
    return quint8(n);
}

// Rounds up to a multiple of 4, so 6 becomes 8 and 8 stays 8.
quint32 align4(quint64 n)
{
    return quint32((n + 3u) & ~quint64(3));
}

} // namespace

AddressSchemer::Counts AddressSchemer::countsOf(const Pxa::PresetDescription &d)
{
    Counts c;
    c.nIn = d.maxChildCount(QStringLiteral("device"), QStringLiteral("input"));
    c.nXhw = d.maxChildCount(QStringLiteral("device"), QStringLiteral("xhardwareinput"));
    c.nBeam = d.maxChildCount(QStringLiteral("device"), QStringLiteral("beam-parameter"));
    c.nMount = d.maxChildCount(QStringLiteral("device"), QStringLiteral("mount-angle"));
    c.eqIn = d.maxChildCount(QStringLiteral("input"), QStringLiteral("eq"));
    c.eqOut = d.maxChildCount(QStringLiteral("output"), QStringLiteral("eq"));
    return c;
}

AddressSchemer::AddressSchemer(const Pxa::PresetDescription &description, int nOut)
    : AddressSchemer(countsOf(description), nOut)
{
}

AddressSchemer::AddressSchemer(const Counts &c, int nOut)
{
    m_nIn = count8(c.nIn, "input count");
    m_nOut = count8(nOut, "output count");
    m_nXhw = count8(c.nXhw, "hardware input count");
    m_nBeam = count8(c.nBeam, "beam parameter count");
    m_nMount = count8(c.nMount, "mount angle count");
    m_eqIn = count8(c.eqIn, "input EQ count");
    m_eqOut = count8(c.eqOut, "output EQ count");

    quint64 at = 60 + 36;
    // Returns the current position and moves it past the section, which makes the calls below
    // order-dependent: with 3 inputs m_oIn is 96 and m_oOut is 96 + 84 = 180. A section of size 0
    // shares its start with the next one.
    auto section = [&at](quint64 size) {
        const quint32 start = quint32(at);
        at = align4(at + size);
        return start;
    };
    m_oIn = section(28u * m_nIn);
    m_oOut = section(32u * m_nOut);
    m_oPl = section(8);
    m_oXhw = section(8u * m_nXhw);
    m_oEqIn = section(12u * m_eqIn * m_nIn);
    m_oEqOut = section(12u * m_eqOut * m_nOut);
    m_oLimBq = section(48u * m_nOut);
    m_oBandLim = section(48u * m_nOut);
    // Without beam parameters the section still takes 256 bytes, the size of tBeamBlob.
    m_oBeam = section(m_nBeam ? 12u * m_nBeam : 256u);
    // Only this size can miss a multiple of 4: 3 mount angles take 6 bytes, and the next section
    // starts after 8.
    m_oMount = section(2u * m_nMount);
    m_oFirIn = section(4096u * m_nIn);
    m_oFirOut = section(2048u * m_nOut);
    m_oNames = section(24u * (1u + m_nIn + m_nOut));
    m_imageSize = quint32(at);
}

AddressSchemer::~AddressSchemer() = default;

} // namespace RqBin
