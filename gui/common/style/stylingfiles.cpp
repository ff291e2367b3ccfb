#include "common/style/stylingfiles.h"

#include <QDir>
#include <QFileInfo>

#include "common/core/logcategories.h"

namespace {

QString &stylingDirectory()
{
    static QString directory;
    return directory;
}

} // namespace

void setLiveStylingDirectory(const QString &directory)
{
    stylingDirectory() = directory;
}

bool isLiveStylingEnabled()
{
    return !stylingDirectory().isEmpty();
}

QString liveStylingDirectory()
{
    return stylingDirectory();
}

QString stylingFilePath(const QString &name)
{
    if (isLiveStylingEnabled()) {
        const QString live = QDir(stylingDirectory()).filePath(name);
        if (QFileInfo::exists(live))
            return live;
    }
    return QStringLiteral(":/") + name;
}

bool hasCustomIcons()
{
    return isLiveStylingEnabled() && QFileInfo(QDir(stylingDirectory()).filePath(QStringLiteral("icons"))).isDir();
}

QPixmap loadPixmapOrWarn(const QString &path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull())
        qCWarning(PxaGui::lcStyle) << "Failed to read pixmap from" << path;
    return pixmap;
}
