#pragma once

#include <QByteArray>
#include <QList>

#include "pxa/cuscon/cuscondefinition.h"
#include "pxa/request/devicerequest.h"

namespace Pxa {

// Reads the custom controllers a device takes part in: one page of 64-byte
// announcements (list entry and display name) per answered command.
class RetrieveCusconListRequest : public DeviceRequest
{
    Q_OBJECT
public:
    explicit RetrieveCusconListRequest(Device *device);

    const QList<QList<QByteArray>> &pages() const { return m_pages; }
    // True when every page holds as many entries as the first and their list
    // entries (first 32 bytes) are equal; display names may differ.
    bool pagesAgree() const;
    // One definition per entry of the first page.
    QList<CusConDefinition> definitions() const;

protected:
    QList<DeviceCommand> buildCommands(AbstractDeviceCommandFactory *factory) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    QList<QList<QByteArray>> m_pages;
    int m_answers = 0;
};

} // namespace Pxa
