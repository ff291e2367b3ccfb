/*
 * Computes where each section of an RQ image starts and how long the image is. The constructor
 * that takes a description first reduces it to counts, then hands these to the other constructor,
 * which checks them and lays the sections out with a running cursor. The order of the section
 * calls is the file layout, so moving one shifts the address of those after it.
 */
#include "pxa/rqbin/rqbinaddressschemer.h"

#include "pxa/image/imagelimits.h"
#include "pxa/tree/presetdescription.h"

namespace RqBin {

namespace {

// Rounds up to a multiple of 4: 13 becomes 16 and 12 stays 12.
quint32 align4(quint64 n)
{
    return quint32((n + 3u) & ~quint64(3));
}

} // namespace

AddressSchemer::Counts AddressSchemer::countsOf(const Pxa::PresetDescription &d)
{
    // These are the maxima the description allows, not what one preset uses, so the layout also
    // reserves room for records that stay empty.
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
    // The limit is tested on the int before the cast, since quint8 would turn 256 into 0.
    m_nIn = quint8(Pxa::requireImageLimit("input count", c.nIn, 255));
    m_nOut = quint8(Pxa::requireImageLimit("output count", nOut, 255));
    m_nXhw = quint8(Pxa::requireImageLimit("hardware input count", c.nXhw, 255));
    m_nBeam = quint8(Pxa::requireImageLimit("beam parameter count", c.nBeam, 255));
    m_nMount = quint8(Pxa::requireImageLimit("mount angle count", c.nMount, 255));
    m_eqIn = quint8(Pxa::requireImageLimit("input EQ count", c.eqIn, 255));
    m_eqOut = quint8(Pxa::requireImageLimit("output EQ count", c.eqOut, 255));

    // The 60-byte header and the 36-byte device record come first, so the first section starts at
    // 96.
    quint64 at = 60 + 36;
    // Returns the current start and moves the cursor past the section: 2 inputs start at 96 and
    // take 56 bytes, so the outputs start at 152.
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
    m_oBeam = section(m_nBeam ? 12u * m_nBeam : 256u);
    m_oMount = section(2u * m_nMount);
    m_oFirIn = section(4096u * m_nIn);
    m_oFirOut = section(2048u * m_nOut);
    // The device name takes slot 0, then come the inputs and the outputs.
    m_oNames = section(24u * (1u + m_nIn + m_nOut));
    m_imageSize = quint32(at);
}

AddressSchemer::~AddressSchemer() = default;

} // namespace RqBin
