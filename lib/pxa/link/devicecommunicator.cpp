#include "pxa/link/devicecommunicator.h"
#include "pxa/core/metatypes.h"

#include "pxa/link/abstractdataexchanger.h"

namespace Pxa {

AbstractDataExchanger::~AbstractDataExchanger() = default;

DeviceCommunicator::DeviceCommunicator(QObject *parent) : QObject(parent)
{
    registerMetaTypes();
}

DeviceCommunicator::~DeviceCommunicator() = default;

void DeviceCommunicator::lockIp(QHostAddress) {}

void DeviceCommunicator::unlockIp(QHostAddress) {}

} // namespace Pxa
