#pragma once

#include <QObject>

#include "pxa/update/firmwareuploader.h"

namespace Pxa {

// One way of carrying out the transfer of a firmware update. A strategy
// reports its steps through its uploader (title, message, progress), sets the
// uploader's status and ends the transfer through the uploader's
// reportUploadFinished(). The uploader owns it.
class FirmwareUploader::AbstractUploadStrategy : public QObject
{
    Q_OBJECT
public:
    // The parent is the uploader unless another one is given.
    explicit AbstractUploadStrategy(FirmwareUploader *uploader, QObject *parent = nullptr);
    ~AbstractUploadStrategy() override;

    // Starts the strategy; everything after it is driven by signals.
    virtual void run() = 0;

    FirmwareUploader *uploader() const { return m_uploader; }

protected:
    FirmwareUploader *const m_uploader;
};

} // namespace Pxa
