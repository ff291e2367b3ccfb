#include "pxa/devices/mockdeviceerror.h"

namespace Pxa {

MockDeviceError::MockDeviceError(int code)
    : m_code(code)
    , m_text(m_code.toString().toUtf8())
{
}

} // namespace Pxa
