#include "pxa/daglobalbin/daglobalbinaddressschemer.h"

#include "pxa/image/imagelimits.h"
#include "pxa/tree/presetdescription.h"

namespace DAGlobalBin {

AddressSchemer::AddressSchemer(const Pxa::PresetDescription &description, int inputs, int outputs)
    : AddressSchemer(inputs, outputs, description.maxChildCount(QStringLiteral("device"), QStringLiteral("amp")),
                     description.maxChildCount(QStringLiteral("input"), QStringLiteral("eq")))
{
}

AddressSchemer::AddressSchemer(int inputs, int outputs, int amps, int eqPerInput)
{
    m_a = quint8(Pxa::requireImageLimit("input count", inputs, 255));
    m_b = quint8(Pxa::requireImageLimit("output count", outputs, 255));
    m_m = quint8(Pxa::requireImageLimit("amplifier module count", amps, 255));
    m_e = quint8(Pxa::requireImageLimit("input EQ count", eqPerInput, 255));
    m_g1 = 100u + 36u * m_a;
    m_g2 = m_g1 + 20u * m_b;
    m_g3 = m_g2 + 36u * m_m;
    m_g4 = m_g3 + 52u * m_a;
    m_g5 = m_g4 + 12u * m_e * m_a;
    m_imageSize = m_g5 + 24u * (m_a + 1u);
}

AddressSchemer::~AddressSchemer() = default;

} // namespace DAGlobalBin
