#include "pxa/link/devicecommunicator.h"

#include "pxa/link/abstractdataexchanger.h"

namespace Pxa {

AbstractDataExchanger::~AbstractDataExchanger() = default;

DeviceCommunicator::DeviceCommunicator(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Pxa::AbstractHeaderPtr>("Pxa::AbstractHeaderPtr");
    qRegisterMetaType<Pxa::DeviceCommand>("Pxa::DeviceCommand");
    qRegisterMetaType<Pxa::BasicHeader>("Pxa::BasicHeader");
    qRegisterMetaType<Pxa::ConnectionInfo>("Pxa::ConnectionInfo");
}

DeviceCommunicator::~DeviceCommunicator() = default;

void DeviceCommunicator::lockIp(QHostAddress) {}

void DeviceCommunicator::unlockIp(QHostAddress) {}

} // namespace Pxa
