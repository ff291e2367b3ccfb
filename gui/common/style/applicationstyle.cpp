#include "common/style/applicationstyle.h"

#include <QGuiApplication>
#include <QPalette>

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <memory>

#include "common/core/logcategories.h"
#include "common/style/applicationiconprovider.h"
#include "common/style/numbericons.h"
#include "common/style/stylingfiles.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/styleparams/styleconstants.h"
#include "common/styleparams/styledlistenerobjectstyle.h"
#include "common/utils/uiscaler.h"
#include "pxl/scenario/listenerobjectstyle.h"
#include "pxl/scenario/speakergroupobject.h"

namespace {

StyleVariables &variables()
{
    static StyleVariables list;
    return list;
}

// The scenario's objects draw their group icon and colours from the style.
void installObjectStyles()
{
    Pxl::ListenerObjectStyle::install(std::make_shared<StyledListenerObjectStyle>());
    Pxl::SpeakerGroupObject::setGroupIcon(
        GlobalStyleParams::instance()->icon(QStringLiteral("objgroup32"), false, QString()));
}

QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

StyleVariables readStyleVariables(const QString &path)
{
    qCDebug(PxaGui::lcStyle) << "Parsing styling variables" << path;
    StyleVariables result;
    const QStringList lines = readUtf8(path).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList parts = line.split(QLatin1Char('='));
        if (parts.size() != 2 || !parts.at(0).startsWith(QLatin1Char('@')))
            continue;
        result.append({parts.at(0).trimmed(), parts.at(1).trimmed()});
    }
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.first.size() > b.first.size();
    });
    return result;
}

StyleVariables styleVariables()
{
    return variables();
}

void setStyleVariables(const StyleVariables &list)
{
    StyleVariables sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.first.size() > b.first.size();
    });
    variables() = sorted;
}

void substituteStyleVariables(QString &text, QWidget *)
{
    for (const auto &variable : qAsConst(variables())) {
        const int count = text.count(variable.first, Qt::CaseSensitive);
        if (count == 0)
            continue;
        const qint64 grown = text.size() + qint64(count) * (variable.second.size() - variable.first.size());
        if (grown > MaxExpandedStyleSheetLength) {
            qCWarning(PxaGui::lcStyle).noquote() << "Style sheet would grow to" << grown << "characters through"
                                                 << variable.first << "; it and the variables after it are left as they are";
            break;
        }
        text.replace(variable.first, variable.second, Qt::CaseSensitive);
    }

    // One pass over the sheet, left to right, the scaled lengths written into
    // a new text: a match and a replacement in place per length went over the
    // whole sheet each time (a sheet of a million characters and thousands
    // of lengths took seconds).
    static const QRegularExpression length(QStringLiteral("(-?\\d+)lpx"));
    QRegularExpressionMatchIterator matches = length.globalMatch(text);
    if (!matches.hasNext())
        return;
    QString scaled;
    scaled.reserve(text.size());
    int copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        scaled += text.midRef(copied, match.capturedStart() - copied);
        scaled += QString::number(PxaGui::UiScaler::px(match.capturedRef(1).toInt()));
        scaled += QLatin1String("px");
        copied = match.capturedEnd();
    }
    scaled += text.midRef(copied);
    text = scaled;
}

QString readStyleSheet(const QString &name, QWidget *widget)
{
    const QString path = stylingFilePath(name);
    qCDebug(PxaGui::lcStyle) << "Parsing stylesheet" << path;
    QString text = readUtf8(path);
    substituteStyleVariables(text, widget);
    return text;
}

namespace {

// The scale factor follows the application font up to this size.
constexpr double kLargestScaledPointSize = 10.0;

// Links in rich texts (the About box, reports) take the style's link colour,
// which a style sheet cannot give them: Qt draws them in the palette's.
void applyLinkColour()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    const GlobalStyleParams *params = GlobalStyleParams::instance();
    if (!application || !params)
        return;
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Link, params->linkFontColor());
    palette.setColor(QPalette::LinkVisited, params->linkFontColor());
    QGuiApplication::setPalette(palette);
}

} // namespace

void initApplicationStyle(const QString &directory)
{
    setLiveStylingDirectory(directory);
    variables() = readStyleVariables(stylingFilePath(QStringLiteral("style-variables.cfg")));
    const QString sheet = readStyleSheet(QStringLiteral("style.qss"));
    GlobalStyleParams::setStyle(sheet, QString(), new ApplicationIconProvider);
    applyLinkColour();
    installObjectStyles();
    PxaGui::UiScaler::initScaleFactor(kLargestScaledPointSize);
}

double applicationScaleFactor(double logicalDpi, double pointSize)
{
    return PxaGui::UiScaler::scaleFactorFor(logicalDpi, pointSize, kLargestScaledPointSize);
}

QString loadApplicationStyle(QWidget *widget)
{
    variables() = readStyleVariables(stylingFilePath(QStringLiteral("style-variables.cfg")));
    if (isLiveStylingEnabled())
        qCDebug(PxaGui::lcStyle).noquote() << (hasCustomIcons() ? "Custom" : "Default") << "icons will be used";
    const QString sheet = readStyleSheet(QStringLiteral("style.qss"), widget);
    const QString report = readStyleSheet(QStringLiteral("report.css"));
    GlobalStyleParams::setStyle(sheet, report, new ApplicationIconProvider);
    applyLinkColour();
    installObjectStyles();

    PxaGui::StyleConstants *constants = PxaGui::StyleConstants::instance();
    constants->weakTextColour = QColor::fromHsv(37, 5, 70, 255);
    constants->setNumberIconSize(PxaGui::UiScaler::px(24));
    constants->setHoveredNumberIconSize(PxaGui::UiScaler::px(24));
    QList<QIcon> icons;
    icons.reserve(99);
    for (int i = 0; i < 99; ++i)
        icons.append(makeNumberIcon(i + 1));
    constants->numberIcons = icons;
    return sheet;
}
