/*
 * Computes the section offsets and the total size of an image from checked counts; the constructor
 * taking a description looks up the amplifier module and EQ limits there and delegates to the one
 * taking plain counts.
 */
#include "daglobalbinaddressschemer.h"

#include "core/exception.h"
#include "tree/presetdescription.h"

namespace DAGlobalBin {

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

} // namespace

AddressSchemer::AddressSchemer(const Pxa::PresetDescription &description, int inputs, int outputs)
    : AddressSchemer(inputs, outputs, description.maxChildCount(QStringLiteral("device"), QStringLiteral("amp")),
                     description.maxChildCount(QStringLiteral("input"), QStringLiteral("eq")))
{
}

AddressSchemer::AddressSchemer(int inputs, int outputs, int amps, int eqPerInput)
{
    m_a = count8(inputs, "input count");
    m_b = count8(outputs, "output count");
    m_m = count8(amps, "amplifier module count");
    m_e = count8(eqPerInput, "input EQ count");
    // Each section starts where the previous one ends, so these lines depend on their order: 2
    // inputs and 4 outputs give m_g1 = 100 + 72 = 172 and m_g2 = 172 + 80 = 252.
    m_g1 = 100u + 36u * m_a;
    m_g2 = m_g1 + 20u * m_b;
    m_g3 = m_g2 + 36u * m_m;
    m_g4 = m_g3 + 52u * m_a;
    m_g5 = m_g4 + 12u * m_e * m_a;
    m_imageSize = m_g5 + 24u * (m_a + 1u);
}

AddressSchemer::~AddressSchemer() = default;

} // namespace DAGlobalBin
