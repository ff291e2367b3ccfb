#pragma once

#include <QString>

#include <functional>

namespace Pxa {
class Device;
}

// The manager's check that a device's firmware is good enough for a feature,
// offering the firmware update when it is not, as the modules see it (the
// manager's firmware update helper implements it).
class FirmwareGoodCheck
{
public:
    virtual ~FirmwareGoodCheck();

    // True when the caller may go on: the firmware passes the predicate, or
    // the user updated it (or chose to ignore the check where that is allowed).
    virtual bool ensureFirmwareGood(Pxa::Device *device, const std::function<bool(const Pxa::Device *)> &predicate,
                                    const QString &message, bool ignoreAllowed) = 0;
};
