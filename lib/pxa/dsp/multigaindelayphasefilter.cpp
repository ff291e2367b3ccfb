#include "pxa/dsp/multigaindelayphasefilter.h"

namespace Pxa {

void MultiGainDelayPhaseFilter::addMember(Member member)
{
    append(member);
    m_members.push_back(std::move(member));
}

} // namespace Pxa
