#pragma once

#include <QPointer>

#include "pxa/request/basicrequest.h"

namespace Pxa {

class Device;

// Writes the device's 68-byte device data entry and further settings bytes,
// or only the further bytes.
class SubmitDeviceDataRequest : public BasicRequest
{
    Q_OBJECT
public:
    SubmitDeviceDataRequest(Device *device, const QByteArray &entry, const QByteArray &extra, quint8 component);
    SubmitDeviceDataRequest(Device *device, const QByteArray &extra, quint8 component);

    Device *device() const;

public slots:
    void send() override;

protected:
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QPointer<Device> m_device;
    QByteArray m_entry;
    QByteArray m_extra;
    bool m_rawOnly = false;
    quint8 m_component = 0;
    int m_expectedAnswers = 0;
    int m_answers = 0;
};

} // namespace Pxa
