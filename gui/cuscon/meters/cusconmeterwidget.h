#pragma once

#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include "pxa/tree/tiaddr.h"

class LevelMeter;
class QSpacerItem;
class QVBoxLayout;
class QwtScaleWidget;

namespace Pxa {
class MonitoringData;
}

namespace Pxl {
class SyncManagerAmp2;
}

// The level of one device channel (normally an input) on a custom controller,
// with a thin meter beneath it for each output that the channel feeds. The
// meters line up with a dB scale above them; they take the muted colours
// while the device mutes the channel or an output. The widget stays disabled
// until it has a channel that exists in the device's preset.
class CusConMeterWidget : public QWidget
{
    Q_OBJECT
    // Sizes in unscaled pixels, for the style sheet.
    Q_PROPERTY(int widthMainMeter READ widthMainMeter WRITE setWidthMainMeter)
    Q_PROPERTY(int widthOutMeter READ widthOutMeter WRITE setWidthOutMeter)
    Q_PROPERTY(int spacingMain READ spacingMain WRITE setSpacingMain)
    Q_PROPERTY(int spacingOuts READ spacingOuts WRITE setSpacingOuts)
public:
    explicit CusConMeterWidget(QWidget *panel = nullptr);

    void setChannelAddress(const Pxa::TIAddr &address);
    const Pxa::TIAddr &channelAddress() const { return m_channelAddress; }
    // The device whose preset tells the outputs and mute states; the same
    // manager again changes nothing.
    void setSyncManager(Pxl::SyncManagerAmp2 *syncManager);
    Pxl::SyncManagerAmp2 *syncManager() const;
    // One monitoring message of the device.
    void setLevels(const QVector<float> &firstValues, const QVector<float> &secondValues,
                   const Pxa::MonitoringData &monitoringData);

    bool isActive() const { return m_active; }
    LevelMeter *mainMeter() const { return m_mainMeter; }
    QList<LevelMeter *> outputMeters() const;
    QList<Pxa::TIAddr> outputAddresses() const;
    // Height reserved beneath the scale for the meters.
    int reservedMeterHeight() const;

    int widthMainMeter() const { return m_widthMainMeter; }
    void setWidthMainMeter(int width);
    int widthOutMeter() const { return m_widthOutMeter; }
    void setWidthOutMeter(int width);
    int spacingMain() const { return m_spacingMain; }
    void setSpacingMain(int spacing);
    int spacingOuts() const { return m_spacingOuts; }
    void setSpacingOuts(int spacing);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void relayout();
    void applyMuteColours();
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void disconnectSyncManager();

    int m_widthMainMeter = 22;
    int m_widthOutMeter = 6;
    int m_spacingMain = 3;
    int m_spacingOuts = 1;

    QwtScaleWidget *m_scale;
    LevelMeter *m_mainMeter;
    QList<QPair<LevelMeter *, Pxa::TIAddr>> m_outputMeters;
    Pxa::TIAddr m_channelAddress;
    QPointer<Pxl::SyncManagerAmp2> m_syncManager;
    QList<QMetaObject::Connection> m_connections;
    QVBoxLayout *m_layout;
    QSpacerItem *m_spacer;
    bool m_active = false;
};
