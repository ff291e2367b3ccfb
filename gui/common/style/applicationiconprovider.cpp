#include "common/style/applicationiconprovider.h"

#include <QDir>

#include "common/style/numbericons.h"
#include "common/style/stylingfiles.h"
#include "common/styleparams/styleconstants.h"
#include "common/utils/uiscaler.h"

ApplicationIconProvider::~ApplicationIconProvider() = default;

QIcon ApplicationIconProvider::icon(const QString &name, bool forTable, const QString &onName)
{
    QString pattern;
    QString normalFolder;
    QString disabledFolder;
    if (hasCustomIcons()) {
        normalFolder = forTable ? QStringLiteral("table") : QStringLiteral("button");
        disabledFolder = normalFolder + QStringLiteral("-disabled");
        pattern = QDir(liveStylingDirectory()).filePath(QStringLiteral("icons/%1/%2.png"));
    } else {
        normalFolder = QStringLiteral("ffffff");
        disabledFolder = QStringLiteral("b3b5b6");
        pattern = QStringLiteral("://resources/mono/col-%1/%2.png");
    }
    QIcon result;
    auto add = [&](const QString &folder, const QString &file, QIcon::Mode mode, QIcon::State state) {
        const QPixmap pixmap = loadPixmapOrWarn(pattern.arg(folder, file));
        if (!pixmap.isNull())
            result.addPixmap(pixmap, mode, state);
    };
    add(normalFolder, name, QIcon::Normal, QIcon::Off);
    add(disabledFolder, name, QIcon::Disabled, QIcon::Off);
    if (!onName.isEmpty()) {
        add(normalFolder, onName, QIcon::Normal, QIcon::On);
        add(disabledFolder, onName, QIcon::Disabled, QIcon::On);
    }
    return result;
}

QIcon ApplicationIconProvider::speakerIcon()
{
    QIcon icon(QStringLiteral("://speaker"));
    icon.addFile(QStringLiteral("://speakermute"), QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(QStringLiteral("://speaker-disabled"), QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(QStringLiteral("://speakermute-disabled"), QSize(), QIcon::Disabled, QIcon::On);
    return icon;
}

QIcon ApplicationIconProvider::numberIcon(int index, bool highlighted)
{
    if (highlighted)
        return makeHighlightedNumberIcon(index);
    const QList<QIcon> &icons = PxaGui::StyleConstants::instance()->numberIcons;
    if (index < 0 || index >= icons.size())
        return QIcon();
    const QIcon &stored = icons.at(index);
    const int edge = GlobalStyleParams::instance() ? GlobalStyleParams::instance()->eqTableIconSize() : 20;
    const QSize size = PxaGui::UiScaler::size(QSize(edge, edge));
    QIcon result(stored.pixmap(size, QIcon::Disabled, QIcon::Off));
    result.addPixmap(stored.pixmap(size, QIcon::Normal, QIcon::Off), QIcon::Normal, QIcon::On);
    return result;
}
