#include "pxa/firmware/abstractbootloaderrepository.h"

namespace Pxa {

QByteArray AbstractBootloaderRepository::decryptFirmware(const QByteArray &) const
{
    return {};
}

AbstractBootloaderRepository::~AbstractBootloaderRepository() = default;

} // namespace Pxa
