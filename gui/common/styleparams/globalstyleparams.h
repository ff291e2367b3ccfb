#pragma once

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPair>
#include <QPen>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

class QwtLinearColorMap;

// The application-wide values of the style that a style sheet cannot apply by
// itself (meter, link and plot colours, corner radii, icon sizes). The style
// sheet sets them with "qproperty-" declarations in a rule for the type
// GlobalStyleParams; code reads them here. Also keeps the report style sheet,
// the mute buttons' speaker icon and two icon caches filled by an icon provider.
class GlobalStyleParams : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor linkIndicatorInSync MEMBER m_linkIndicatorInSync)
    Q_PROPERTY(QColor linkIndicatorSyncing MEMBER m_linkIndicatorSyncing)
    Q_PROPERTY(QColor linkIndicatorOutOfSync MEMBER m_linkIndicatorOutOfSync)
    Q_PROPERTY(QColor meterLevelLow MEMBER m_meterLevelLow)
    Q_PROPERTY(QColor meterLevelMid MEMBER m_meterLevelMid)
    Q_PROPERTY(QColor meterLevelLimit MEMBER m_meterLevelLimit)
    Q_PROPERTY(QColor meterLevelMuteLow MEMBER m_meterLevelMuteLow)
    Q_PROPERTY(QColor meterLevelMuteMid MEMBER m_meterLevelMuteMid)
    Q_PROPERTY(QColor meterLevelMuteLimit MEMBER m_meterLevelMuteLimit)
    Q_PROPERTY(QColor meterLevelLimiterLow MEMBER m_meterLevelLimiterLow)
    Q_PROPERTY(QColor meterLevelLimiterMid MEMBER m_meterLevelLimiterMid)
    Q_PROPERTY(QColor meterBackground MEMBER m_meterBackground)
    Q_PROPERTY(double meterLevelColourSection MEMBER m_meterLevelColourSection)
    Q_PROPERTY(QColor semiAlertFontColor MEMBER m_semiAlertFontColor)
    Q_PROPERTY(QColor alertFontColor MEMBER m_alertFontColor)
    Q_PROPERTY(QColor alertSelectedBackground MEMBER m_alertSelectedBackground)
    Q_PROPERTY(QColor tableFontColourWeak MEMBER m_tableFontColourWeak)
    Q_PROPERTY(QColor linkFontColor MEMBER m_linkFontColor)
    Q_PROPERTY(QColor delayAlignColourReference MEMBER m_delayAlignColourReference)
    Q_PROPERTY(QColor delayAlignColourIrrelevant MEMBER m_delayAlignColourIrrelevant)
    Q_PROPERTY(QColor delayAlignColourContributing MEMBER m_delayAlignColourContributing)
    Q_PROPERTY(QColor delayAlignColourIncorrect MEMBER m_delayAlignColourIncorrect)
    Q_PROPERTY(QColor eqTableHoverBorder MEMBER m_eqTableHoverBorder)
    Q_PROPERTY(int eqTableIconSize MEMBER m_eqTableIconSize)
    Q_PROPERTY(QColor listenerObjectBorder MEMBER m_listenerObjectBorder)
    Q_PROPERTY(QColor listenerObjectBorderActive MEMBER m_listenerObjectBorderActive)
    Q_PROPERTY(QColor drawOnButtonColour MEMBER m_drawOnButtonColour)
    Q_PROPERTY(QColor primaryCurveColour MEMBER m_primaryCurveColour)
    Q_PROPERTY(QColor devCtlCusConCurveColour MEMBER m_devCtlCusConCurveColour)
    Q_PROPERTY(QBrush tableRadioCheckedBrush MEMBER m_tableRadioCheckedBrush)
    Q_PROPERTY(QBrush tableRadioHoveredBrush MEMBER m_tableRadioHoveredBrush)
    Q_PROPERTY(QColor colourCycleBaseColour MEMBER m_colourCycleBaseColour)
    Q_PROPERTY(double colourCycleHueDistance MEMBER m_colourCycleHueDistance)
    Q_PROPERTY(QColor octaveCycleBaseColour MEMBER m_octaveCycleBaseColour)
    Q_PROPERTY(QColor octaveCycleHighlightColour MEMBER m_octaveCycleHighlightColour)
    Q_PROPERTY(int defaultCornerRadius MEMBER m_defaultCornerRadius)
    Q_PROPERTY(QBrush mappingColourMap MEMBER m_mappingColourMap)
    Q_PROPERTY(QBrush blockItemBackgroundBrush MEMBER m_blockItemBackgroundBrush)

public:
    // Draws the icons that the caches hold.
    class IconProvider
    {
    public:
        virtual ~IconProvider();
        virtual QIcon icon(const QString &name, bool forTable, const QString &onName) = 0;
        virtual QIcon speakerIcon() = 0;
        virtual QIcon numberIcon(int number, bool highlighted) = 0;
    };

    // The one object, created on first use; null after it was destroyed at exit.
    static GlobalStyleParams *instance();

    // Applies the style sheet to the object, keeps the report style sheet, takes
    // the provider (replacing the previous one) and reads its speaker icon; then
    // processes pending events once so the properties are in force.
    static void setStyle(const QString &styleSheet, const QString &reportStyleSheet,
                         IconProvider *provider);

    // The names of the properties, in declaration order.
    static QStringList propertyNames();

    QColor linkIndicatorInSync() const { return m_linkIndicatorInSync; }
    QColor linkIndicatorSyncing() const { return m_linkIndicatorSyncing; }
    QColor linkIndicatorOutOfSync() const { return m_linkIndicatorOutOfSync; }
    QColor meterLevelLow() const { return m_meterLevelLow; }
    QColor meterLevelMid() const { return m_meterLevelMid; }
    QColor meterLevelLimit() const { return m_meterLevelLimit; }
    QColor meterLevelMuteLow() const { return m_meterLevelMuteLow; }
    QColor meterLevelMuteMid() const { return m_meterLevelMuteMid; }
    QColor meterLevelMuteLimit() const { return m_meterLevelMuteLimit; }
    QColor meterLevelLimiterLow() const { return m_meterLevelLimiterLow; }
    QColor meterLevelLimiterMid() const { return m_meterLevelLimiterMid; }
    QColor meterBackground() const { return m_meterBackground; }
    double meterLevelColourSection() const { return m_meterLevelColourSection; }
    QColor semiAlertFontColor() const { return m_semiAlertFontColor; }
    QColor alertFontColor() const { return m_alertFontColor; }
    // The ground of a selected cell that shows its text in the alert colour
    // (the selection's own green leaves the red text unreadable).
    QColor alertSelectedBackground() const { return m_alertSelectedBackground; }
    QColor tableFontColourWeak() const { return m_tableFontColourWeak; }
    QColor linkFontColor() const { return m_linkFontColor; }
    QColor delayAlignColourReference() const { return m_delayAlignColourReference; }
    QColor delayAlignColourIrrelevant() const { return m_delayAlignColourIrrelevant; }
    QColor delayAlignColourContributing() const { return m_delayAlignColourContributing; }
    QColor delayAlignColourIncorrect() const { return m_delayAlignColourIncorrect; }
    QColor eqTableHoverBorder() const { return m_eqTableHoverBorder; }
    int eqTableIconSize() const { return m_eqTableIconSize; }
    QColor listenerObjectBorder() const { return m_listenerObjectBorder; }
    QColor listenerObjectBorderActive() const { return m_listenerObjectBorderActive; }
    QColor drawOnButtonColour() const { return m_drawOnButtonColour; }
    QColor primaryCurveColour() const { return m_primaryCurveColour; }
    QColor devCtlCusConCurveColour() const { return m_devCtlCusConCurveColour; }
    QBrush tableRadioCheckedBrush() const { return m_tableRadioCheckedBrush; }
    QBrush tableRadioHoveredBrush() const { return m_tableRadioHoveredBrush; }
    QColor colourCycleBaseColour() const { return m_colourCycleBaseColour; }
    double colourCycleHueDistance() const { return m_colourCycleHueDistance; }
    QColor octaveCycleBaseColour() const { return m_octaveCycleBaseColour; }
    QColor octaveCycleHighlightColour() const { return m_octaveCycleHighlightColour; }
    int defaultCornerRadius() const { return m_defaultCornerRadius; }
    QBrush mappingColourMap() const { return m_mappingColourMap; }
    QBrush blockItemBackgroundBrush() const { return m_blockItemBackgroundBrush; }

    // Cached icons of the provider; an empty icon before a provider exists.
    QIcon icon(const QString &name, bool forTable = false, const QString &onName = QString());
    QIcon numberIcon(int number, bool highlighted = false);
    QIcon speakerIcon() const { return m_speakerIcon; }
    QString reportStyleSheet() const { return m_reportStyleSheet; }

    // A new colour map built from mappingColourMap's gradient; the caller owns it.
    QwtLinearColorMap *createMappingColourMap() const;
    QColor colourCycleColour(int i) const;
    QColor octaveCycleColour(int index, bool highlighted) const;
    QPen devCtlCusConCurvePen() const;

    ~GlobalStyleParams() override;

private:
    GlobalStyleParams();

    QColor m_linkIndicatorInSync = QColor(Qt::green);
    QColor m_linkIndicatorSyncing = QColor(Qt::yellow);
    QColor m_linkIndicatorOutOfSync = QColor(Qt::red);
    QColor m_meterLevelLow = QColor(Qt::darkGreen);
    QColor m_meterLevelMid = QColor(Qt::green);
    QColor m_meterLevelLimit = QColor(Qt::red);
    QColor m_meterLevelMuteLow = QColor(80, 80, 80);
    QColor m_meterLevelMuteMid = QColor(100, 100, 100);
    QColor m_meterLevelMuteLimit = QColor(120, 120, 120);
    QColor m_meterLevelLimiterLow = QColor(Qt::yellow);
    QColor m_meterLevelLimiterMid = QColor(Qt::yellow);
    QColor m_meterBackground = QColor(Qt::black);
    double m_meterLevelColourSection = 0.67;
    QColor m_semiAlertFontColor = QColor(Qt::darkYellow);
    QColor m_alertFontColor = QColor(Qt::red);
    QColor m_alertSelectedBackground = QColor(Qt::black);
    QColor m_tableFontColourWeak = QColor(Qt::gray);
    QColor m_linkFontColor = QColor(Qt::blue);
    QColor m_delayAlignColourReference = QColor(Qt::white);
    QColor m_delayAlignColourIrrelevant = QColor(Qt::gray);
    QColor m_delayAlignColourContributing = QColor(Qt::blue);
    QColor m_delayAlignColourIncorrect = QColor(Qt::red);
    QColor m_eqTableHoverBorder = QColor(Qt::blue);
    int m_eqTableIconSize = 20;
    QColor m_listenerObjectBorder = QColor(Qt::lightGray);
    QColor m_listenerObjectBorderActive = QColor(Qt::white);
    QColor m_drawOnButtonColour = QColor(Qt::black);
    QColor m_primaryCurveColour = QColor(Qt::white);
    QColor m_devCtlCusConCurveColour = QColor(Qt::yellow);
    QBrush m_tableRadioCheckedBrush = QBrush(Qt::white, Qt::SolidPattern);
    QBrush m_tableRadioHoveredBrush = QBrush(Qt::gray, Qt::SolidPattern);
    QColor m_colourCycleBaseColour = QColor(Qt::yellow);
    double m_colourCycleHueDistance = 97.5;
    QColor m_octaveCycleBaseColour = QColor::fromHsv(330, 160, 190);
    QColor m_octaveCycleHighlightColour = QColor::fromHsv(330, 160, 220);
    int m_defaultCornerRadius = 0;
    QBrush m_mappingColourMap = QBrush(Qt::white, Qt::SolidPattern);
    QBrush m_blockItemBackgroundBrush = QBrush(Qt::black, Qt::SolidPattern);

    std::unique_ptr<IconProvider> m_provider;
    QIcon m_speakerIcon;
    QHash<QPair<QString, bool>, QIcon> m_iconCache;
    QHash<QPair<int, bool>, QIcon> m_numberIconCache;
    QString m_reportStyleSheet;
};

// A pen of width 2 in the colour when emphasised, else of width 1 with alpha 120.
QPen outlinePen(const QColor &colour, bool emphasised);
// A pen of width 2 in the colour and a fill of the colour at alpha 40.
std::pair<QPen, QBrush> curvePenAndFill(const QColor &colour);
// The pen with alpha lowered by 0.2 and width lowered by 1, neither below 0.
QPen dimmedPen(const QPen &pen);
// The colour 30 % lighter.
QColor lighterColour(const QColor &colour);
// 0.3 red + 0.6 green + 0.11 blue, components 0 to 255.
float brightness(const QColor &colour);
