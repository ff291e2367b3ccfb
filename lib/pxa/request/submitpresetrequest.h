#pragma once

#include <QPointer>
#include <QVector>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/basicrequest.h"

namespace Pxa {

class Device;

// Uploads the binary images of one preset into a preset slot, one image
// after the other.
class SubmitPresetRequest : public BasicRequest
{
    Q_OBJECT
public:
    SubmitPresetRequest(Device *device, const QVector<QByteArray> &images, const PresetInfoList::Index &idx);

    Device *device() const;
    PresetInfoList::Index idx() const { return m_idx; }
    int currentImage() const { return m_currentImage; }

public slots:
    void send() override;

protected:
    double mapProgress(double progress) override;
    void handleResponse(const AbstractHeaderPtr &header, const QByteArray &blockData) override;

private:
    void sendCurrentImage();

    QPointer<Device> m_device;
    PresetInfoList::Index m_idx;
    QVector<QByteArray> m_images;
    int m_currentImage = 0;
    int m_remainingAnswers = -1;
};

} // namespace Pxa
