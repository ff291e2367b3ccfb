/*
 * Binds an upload strategy to the uploader it reports to and gives it a QObject parent for
 * cleanup.
 */
#include "pxa/update/abstractuploadstrategy.h"

namespace Pxa {

FirmwareUploader::AbstractUploadStrategy::AbstractUploadStrategy(FirmwareUploader *uploader, QObject *parent)
    : QObject(parent ? parent : uploader)
    , m_uploader(uploader)
{
}

FirmwareUploader::AbstractUploadStrategy::~AbstractUploadStrategy() = default;

} // namespace Pxa
