#pragma once

#include <QByteArray>
#include <QString>

#include "pxa/request/devicerequest.h"

namespace Pxa {

// Transfers firmware or bootloader bytes to one component of a device, or
// to every component (component 255).
class FirmwareUploadRequest : public DeviceRequest
{
    Q_OBJECT
public:
    enum Kind {
        Firmware = 0,
        Bootloader = 1,
    };

    static constexpr quint8 AllComponents = 255;

    FirmwareUploadRequest(Device *device, int kind, const QByteArray &bytes, quint8 component);

    // A new, unstarted request with the whole file's bytes; a file that
    // cannot be read gives empty bytes.
    static FirmwareUploadRequest *fromFile(Device *device, const QString &path, int kind, quint8 component);

    int kind() const { return m_kind; }
    const QByteArray &bytes() const { return m_bytes; }
    quint8 component() const { return m_component; }
    int answerCount() const { return m_answerCount; }

    double progress() const override;

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    double mapProgress(double progress) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    int m_kind;
    QByteArray m_bytes;
    quint8 m_component;
    int m_answerCount = 0;
    double m_progress = 0.0;
};

} // namespace Pxa
