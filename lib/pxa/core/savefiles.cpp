#include "pxa/core/savefiles.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace Pxa {

bool commitSaveFile(QSaveFile &file, QString *error)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        // The reason before cancelling replaces it.
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        // The file is discarded; commit() now only closes it and says so.
        file.commit();
        return false;
    }
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool stageSaveFile(QSaveFile &file, const QByteArray &bytes, QString *error)
{
    const bool staged = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush() && file.error() == QFileDevice::NoError;
    if (staged)
        return true;
    // The reason before cancelling replaces it.
    if (error)
        *error = file.errorString();
    if (file.isOpen()) {
        file.cancelWriting();
        file.commit();
    }
    return false;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!stageSaveFile(file, bytes, error))
        return false;
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Pxa
