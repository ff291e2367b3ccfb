#pragma once

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "common/meters/levelmeterinterface.h"
#include "common/meters/redrawticker.h"

// The bar meter of every window that shows levels: maps a value of its range
// onto a bar with a three-colour gradient, lets the bar fall back slowly after a
// rise, holds the peak for two seconds and shows the alarm background while the
// held peak is at full scale. All visible meters redraw on one shared tick.
class LevelMeter : public QWidget, public LevelMeterInterface
{
    Q_OBJECT
    Q_PROPERTY(int textPadding MEMBER m_textPadding)
    Q_PROPERTY(QBrush background MEMBER m_background)
    Q_PROPERTY(QBrush backgroundAlarm MEMBER m_backgroundAlarm)
    Q_PROPERTY(QColor textColour MEMBER m_textColour)

public:
    enum PeakHoldMode { NoHold = 0, TimedHold = 1, LatchingHold = 2 };
    Q_ENUM(PeakHoldMode)

    // Milliseconds since an arbitrary start; the meters' fall and hold clocks.
    using Clock = std::function<qint64()>;

    // The redraw interval of all meters in milliseconds; start-up may change it
    // once, before any meter exists.
    static int redrawIntervalMs;
    // Replaces the clock of all meters (null restores the monotonic clock).
    static void setClock(Clock clock);

    explicit LevelMeter(QWidget *parent = nullptr);
    ~LevelMeter() override;

    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return m_orientation; }

    double currentLevel() const override;
    double emptyLevel() const { return m_emptyLevel; }
    double fullLevel() const { return m_fullLevel; }
    bool isInverted() const { return m_inverted; }
    PeakHoldMode peakHold() const { return m_peakHold; }
    QString inlineText() const { return m_inlineText; }
    // The colour scheme of the bar.
    QColor lowColour() const { return m_lowColour; }
    QColor midColour() const { return m_midColour; }
    QColor limitColour() const { return m_limitColour; }
    double colourSection() const { return m_colourSection; }

    // Normalised levels: 0 at the empty end, 1 at full scale.
    double displayedLevel() const { return m_displayedLevel; }
    double heldPeak() const { return m_heldPeak; }
    // True while the alarm background is drawn.
    bool isAlarmShown() const { return isEnabled() && m_heldPeak >= 1.0; }
    // Whether the meter is subscribed to the shared redraw tick.
    bool isTicking() const { return m_ticking; }

    // Where the level bar and the peak marker are drawn (widget coordinates).
    QRect barRect() const;
    QRect peakRect() const;

public slots:
    void reset();
    void setLevel(double value) override;
    void setInverted(bool inverted);
    void setColorScheme(QColor low, QColor mid, QColor limit, double section) override;
    void setInlineText(const QString &text);
    void setPeakHold(LevelMeter::PeakHoldMode mode);
    void setWidth(int width);
    void setCornerRadius(double radius);
    void setLeftSideUnrounded(bool unrounded);
    void setRange(double min, double max);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static qint64 now();
    void onTick();
    void updateTicking(bool hiding = false);
    void applyWidthRule();
    QRect mirrored(const QRect &r, const QRect &frame) const;
    const QPixmap &gradientPixmap(const QSize &size, const QBrush &fill, const QPoint &origin);

    int m_width = 10;
    double m_emptyLevel = 0.0;
    double m_fullLevel = 1.0;
    bool m_inverted = false;
    double m_riseLevel = 0.0;
    double m_displayedLevel = 0.0;
    double m_fallRate = 0.0002;
    double m_heldPeak = 0.0;
    double m_cornerRadius = 0.0;
    bool m_leftSideUnrounded = false;
    QString m_inlineText;
    int m_textPadding = 4;
    PeakHoldMode m_peakHold = TimedHold;
    bool m_ticking = false;
    qint64 m_fallStart = 0;
    qint64 m_holdStart = 0;
    QBrush m_background = QBrush(Qt::black, Qt::SolidPattern);
    QBrush m_backgroundAlarm = QBrush(Qt::darkRed, Qt::SolidPattern);
    QColor m_textColour = QColor(Qt::white);
    double m_colourSection = 0.8;
    QColor m_lowColour = QColor(Qt::darkGreen);
    QColor m_midColour = QColor(Qt::yellow);
    QColor m_limitColour = QColor(Qt::red);
    Qt::Orientation m_orientation = Qt::Vertical;
    // The ticker the meter is subscribed to while it ticks.
    QPointer<PxaGui::RedrawTicker> m_ticker;
    QPixmap m_gradientImage;
    QGradientStops m_gradientStops;
    QPointF m_gradientStart;
    QPointF m_gradientFinal;
};
