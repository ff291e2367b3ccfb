#include "pxa/link/linktiming.h"

#include <algorithm>

namespace Pxa {

namespace {
LinkTiming &profile()
{
    static LinkTiming timing;
    return timing;
}
} // namespace

const LinkTiming &LinkTiming::current()
{
    return profile();
}

void LinkTiming::setCurrent(const LinkTiming &timing)
{
    profile() = timing;
}

LinkTiming LinkTiming::shrunk(int divisor)
{
    const int d = std::max(1, divisor);
    auto div = [d](int v) { return std::max(1, v / d); };
    LinkTiming t;
    t.commandTimeoutMs = div(t.commandTimeoutMs);
    t.blockTimeoutMs = div(t.blockTimeoutMs);
    t.v2AttemptTimeoutMs = div(t.v2AttemptTimeoutMs);
    t.connectionTimeoutMs = div(t.connectionTimeoutMs);
    t.discoveryIntervalMs = div(t.discoveryIntervalMs);
    t.pulsePeriodMs = div(t.pulsePeriodMs);
    t.connectionModeTimeoutMs = div(t.connectionModeTimeoutMs);
    t.monitoringPeriodMs = div(t.monitoringPeriodMs);
    t.liveBatchMs = div(t.liveBatchMs);
    t.cusConCmdDelayMs = div(t.cusConCmdDelayMs);
    t.masterGainDelayMs = div(t.masterGainDelayMs);
    t.deviceInitRetryMs = div(t.deviceInitRetryMs);
    t.tftpStartTimeoutMs = div(t.tftpStartTimeoutMs);
    t.cusConListRetryMs = div(t.cusConListRetryMs);
    return t;
}

} // namespace Pxa
