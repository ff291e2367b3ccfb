#include "common/styleparams/globalstyleparams.h"

#include <QCoreApplication>
#include <QGradient>
#include <QMetaProperty>

#include <qwt_color_map.h>

#include <algorithm>
#include <cmath>

#include "common/core/logcategories.h"

namespace {

// Set while the object lives; cleared by its destructor at exit.
GlobalStyleParams *g_params = nullptr;

QPen plainPen(const QColor &colour, qreal width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

GlobalStyleParams::IconProvider::~IconProvider() = default;

GlobalStyleParams::GlobalStyleParams()
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("GlobalStyleParams"));
    hide();
}

GlobalStyleParams::~GlobalStyleParams()
{
    if (g_params == this)
        g_params = nullptr;
}

GlobalStyleParams *GlobalStyleParams::instance()
{
    // Constructed once (thread-safe) and destroyed with the application
    // object, while widgets may still be deleted; afterwards the pointer is null.
    static bool created = [] {
        g_params = new GlobalStyleParams;
        qAddPostRoutine([] { delete g_params; });
        return true;
    }();
    Q_UNUSED(created)
    return g_params;
}

QStringList GlobalStyleParams::propertyNames()
{
    return {
        "linkIndicatorInSync",
        "linkIndicatorSyncing",
        "linkIndicatorOutOfSync",
        "meterLevelLow",
        "meterLevelMid",
        "meterLevelLimit",
        "meterLevelMuteLow",
        "meterLevelMuteMid",
        "meterLevelMuteLimit",
        "meterLevelLimiterLow",
        "meterLevelLimiterMid",
        "meterBackground",
        "meterLevelColourSection",
        "semiAlertFontColor",
        "alertFontColor",
        "tableFontColourWeak",
        "linkFontColor",
        "delayAlignColourReference",
        "delayAlignColourIrrelevant",
        "delayAlignColourContributing",
        "delayAlignColourIncorrect",
        "eqTableHoverBorder",
        "eqTableIconSize",
        "listenerObjectBorder",
        "listenerObjectBorderActive",
        "drawOnButtonColour",
        "primaryCurveColour",
        "devCtlCusConCurveColour",
        "tableRadioCheckedBrush",
        "tableRadioHoveredBrush",
        "colourCycleBaseColour",
        "colourCycleHueDistance",
        "octaveCycleBaseColour",
        "octaveCycleHighlightColour",
        "defaultCornerRadius",
        "mappingColourMap",
        "blockItemBackgroundBrush"
    };
}

void GlobalStyleParams::setStyle(const QString &styleSheet, const QString &reportStyleSheet, IconProvider *provider)
{
    GlobalStyleParams *self = instance();
    if (!self) {
        delete provider;
        return;
    }
    self->setStyleSheet(styleSheet);
    self->m_reportStyleSheet = reportStyleSheet;
    self->m_provider.reset(provider);
    self->m_speakerIcon = provider ? provider->speakerIcon() : QIcon();
    // The hidden widget is polished here, so the sheet's properties are in force.
    self->ensurePolished();
    QCoreApplication::processEvents();
}

QIcon GlobalStyleParams::icon(const QString &name, bool forTable, const QString &onName)
{
    const QPair<QString, bool> key(name + QStringLiteral("++") + onName, forTable);
    auto it = m_iconCache.constFind(key);
    if (it != m_iconCache.constEnd())
        return *it;
    if (!m_provider)
        return QIcon();
    const QIcon icon = m_provider->icon(name, forTable, onName);
    m_iconCache.insert(key, icon);
    return icon;
}

QIcon GlobalStyleParams::numberIcon(int number, bool highlighted)
{
    const QPair<int, bool> key(number, highlighted);
    auto it = m_numberIconCache.constFind(key);
    if (it != m_numberIconCache.constEnd())
        return *it;
    if (!m_provider)
        return QIcon();
    const QIcon icon = m_provider->numberIcon(number, highlighted);
    m_numberIconCache.insert(key, icon);
    return icon;
}

QwtLinearColorMap *GlobalStyleParams::createMappingColourMap() const
{
    const QGradient *gradient = m_mappingColourMap.gradient();
    if (!gradient) {
        qCWarning(PxaGui::lcStyle) << "qproperty-mappingColourMap doesn't define a gradient - using default map";
        return new QwtLinearColorMap(QwtColorMap::RGB);
    }
    const QGradientStops stops = gradient->stops();
    if (stops.isEmpty()) {
        qCWarning(PxaGui::lcStyle) << "qproperty-mappingColourMap gradient defines no stops - using default map";
        return new QwtLinearColorMap(QwtColorMap::RGB);
    }
    auto *map = new QwtLinearColorMap(stops.first().second, stops.last().second, QwtColorMap::RGB);
    for (int i = 1; i < stops.size(); ++i)
        map->addColorStop(stops.at(i).first, stops.at(i).second);
    return map;
}

QColor GlobalStyleParams::colourCycleColour(int i) const
{
    const int base = std::max(0, m_colourCycleBaseColour.hsvHue());
    const int hue = int((base + qint64(std::trunc(i * m_colourCycleHueDistance))) % 360);
    return QColor::fromHsv((hue + 360) % 360, m_colourCycleBaseColour.hsvSaturation(),
                           m_colourCycleBaseColour.value(), 255);
}

QColor GlobalStyleParams::octaveCycleColour(int index, bool highlighted) const
{
    const QColor &base = highlighted ? m_octaveCycleHighlightColour : m_octaveCycleBaseColour;
    const int hue = int((std::max(0, base.hsvHue()) + qint64(index) * 45) % 360);
    return QColor::fromHsv((hue + 360) % 360, base.hsvSaturation(), base.value(), 255);
}

QPen GlobalStyleParams::devCtlCusConCurvePen() const
{
    return plainPen(m_devCtlCusConCurveColour, 1);
}

QPen outlinePen(const QColor &colour, bool emphasised)
{
    if (emphasised)
        return plainPen(colour, 2);
    QColor c = colour;
    c.setAlpha(120);
    return plainPen(c, 1);
}

std::pair<QPen, QBrush> curvePenAndFill(const QColor &colour)
{
    QColor fill = colour;
    fill.setAlpha(40);
    return {plainPen(colour, 2), QBrush(fill)};
}

QPen dimmedPen(const QPen &pen)
{
    QPen result = pen;
    QColor c = pen.color();
    c.setAlphaF(std::max(0.0, c.alphaF() - 0.2));
    result.setColor(c);
    result.setWidthF(std::max(0.0, pen.widthF() - 1.0));
    return result;
}

QColor lighterColour(const QColor &colour)
{
    return colour.lighter(130);
}

float brightness(const QColor &colour)
{
    return 0.3f * float(colour.red()) + 0.6f * float(colour.green()) + 0.11f * float(colour.blue());
}
