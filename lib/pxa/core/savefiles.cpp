#include "pxa/core/savefiles.h"

#include <QSaveFile>

namespace Pxa {

bool commitSaveFile(QSaveFile &file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        // The file is discarded; commit() now only closes it and says so.
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace Pxa
