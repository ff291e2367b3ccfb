#pragma once

#include <QList>

#include "pxa/identity/firmwareversionnumber.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Asks every component of a version-2 device which bootloader it runs and
// which bootloader the new firmware needs. Answer i is the answer of
// component i; read only as many answers as the request received.
class FirmwareVersionRequest : public DeviceRequest
{
    Q_OBJECT
public:
    // Bytes 2 to 13 of an answer's payload.
    struct Answer
    {
        static constexpr int Offset = 2;
        static constexpr int Size = 12;

        quint8 bytes[Size] = {};

        quint32 currentWord() const;
        quint32 requiredWord() const;
    };

    // The payload size an answer must reach: up to the end of the required version.
    static constexpr int MinimumPayloadSize = Answer::Offset + Answer::Size;

    explicit FirmwareVersionRequest(Device *device);

    const QList<Answer> &answers() const { return m_answers; }
    int answerCount() const { return m_answerCount; }

    FirmwareVersionNumber currentBootloader(int i) const;
    FirmwareVersionNumber requiredBootloader(int i) const;

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QList<Answer> m_answers;
    int m_answerCount = 0;
};

} // namespace Pxa
