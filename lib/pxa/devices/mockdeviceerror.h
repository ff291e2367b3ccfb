#pragma once

#include <QByteArray>
#include <exception>

#include "pxa/link/deviceerrorcode.h"

namespace Pxa {

// Thrown by a demo device to refuse a command. It carries the device
// error code the refusal is answered with (code = the number, flags 0); its
// text is the code's name.
class MockDeviceError : public std::exception
{
public:
    explicit MockDeviceError(int code);

    const DeviceErrorCode &errorCode() const { return m_code; }
    const char *what() const noexcept override { return m_text.constData(); }

private:
    DeviceErrorCode m_code;
    QByteArray m_text;
};

} // namespace Pxa
