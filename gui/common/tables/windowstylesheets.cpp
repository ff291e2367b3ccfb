/*
 * Loads style sheets from the application's embedded resources. Each accessor reads its file
 * through load at the first call and keeps the text in a local static, so later calls return the
 * same text without reading again.
 */
#include "common/tables/windowstylesheets.h"

#include <QFile>

#include "common/core/logcategories.h"

namespace PxaGui {

namespace WindowStyleSheets {

namespace {

// A file that cannot be opened gives a warning and an empty text. The accessors keep that text
// too, so the warning appears once per sheet and the read is not retried.
QString load(const char *name)
{
    QFile file(QStringLiteral(":/windowstyles/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStyle).noquote() << "Missing style sheet" << file.fileName();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString overlay()
{
    static const QString sheet = load("overlay.qss");
    return sheet;
}

QString darkLabel()
{
    static const QString sheet = load("darklabel.qss");
    return sheet;
}

QString tableHover()
{
    static const QString sheet = load("tablehover.qss");
    return sheet;
}

QString progressYellow()
{
    static const QString sheet = load("progressyellow.qss");
    return sheet;
}

QString progressBlue()
{
    static const QString sheet = load("progressblue.qss");
    return sheet;
}

QString progressRed()
{
    static const QString sheet = load("progressred.qss");
    return sheet;
}

QString accentText()
{
    static const QString sheet = load("accenttext.qss");
    return sheet;
}

QString designerWindow()
{
    static const QString sheet = load("designerwindow.qss");
    return sheet;
}

} // namespace WindowStyleSheets

} // namespace PxaGui
