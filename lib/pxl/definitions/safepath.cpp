/*
 * Tests containment by comparing canonical path strings, resolving the parent folder separately so
 * that the last component may be missing.
 */
#include "pxl/definitions/safepath.h"

#include <QDir>
#include <QFileInfo>

namespace Pxl {

bool isPathInsideFolder(const QString &folder, const QString &path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString parent = info.absoluteDir().canonicalPath();
    const QString name = info.fileName();
    if (parent.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    QString full = parent + QLatin1Char('/') + name;
    if (info.exists()) {
        full = info.canonicalFilePath();
        if (full.isEmpty())
            return false;
    }
    // The added slash keeps "/data/lib2/a" out of "/data/lib", and makes the folder itself fail.
    return full.startsWith(root + QLatin1Char('/'));
}

} // namespace Pxl
