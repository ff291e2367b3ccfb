#pragma once

#include <QMap>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/tree/tiaddr.h"

class QGridLayout;
class QPushButton;
class QVBoxLayout;
class UiPresetConnector;

namespace Pxa {
class DPreset;
class MonitoringData;
class XoverPresetInfoProvider;
} // namespace Pxa

namespace TarnixCon {

class ChannelFooterWidget;
class LogicalChannelOutputMeterScaleWidget;
class LogicalChannelOutputMeterWidget;

// One level meter per output that carries a way of a logical channel, in way
// order, to the right of one shared scale; optionally a mute button under each.
// Each meter is labelled with its way's category, and the channel's footer gets
// one output button per meter, placed under it.
class OutputMeterGridWidget : public QWidget
{
    Q_OBJECT
public:
    // What the grid keeps of one shown output; the grid owns all four.
    struct MeterSlot
    {
        LogicalChannelOutputMeterWidget *meter = nullptr;
        QPushButton *muteButton = nullptr;
        QVBoxLayout *buttonLayout = nullptr;
        UiPresetConnector *connector = nullptr;
    };

    explicit OutputMeterGridWidget(QWidget *parent = nullptr);
    ~OutputMeterGridWidget() override;

    // Called once, right after construction. Neither preset nor footer is owned;
    // the footer may be null.
    void setContext(Pxa::DPreset *preset, const Pxa::TIAddr &channelAddress, ChannelFooterWidget *footer,
                    bool showMuteButtons);
    // Recreates the meters for the channel's current outputs and labels them.
    void rebuild(const Pxa::XoverPresetInfoProvider &infoProvider);
    void updateWayLabels(const Pxa::XoverPresetInfoList::Info &speakerPresetInfo,
                         const QMap<int, Pxa::TIAddr> &outputsByWay);
    // Per meter, whether the channel's mute or solo state silences its output;
    // a list of another length disables the mute buttons.
    void setExternalMutes(const QVector<bool> &states);
    void updateMonitoring(const Pxa::MonitoringData &data);

    LogicalChannelOutputMeterScaleWidget *scaleWidget() const { return m_scaleWidget; }
    const QVector<MeterSlot> &meters() const { return m_meters; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void appendSlot();
    void removeLastSlot();
    bool ownMute(const MeterSlot &slot) const;
    void placeFooterButtons();

    bool m_showMuteButtons = false;
    QGridLayout *m_layout;
    LogicalChannelOutputMeterScaleWidget *m_scaleWidget;
    QVector<MeterSlot> m_meters;
    Pxa::DPreset *m_preset = nullptr;
    Pxa::TIAddr m_channelAddress;
    QPointer<ChannelFooterWidget> m_footer;
};

} // namespace TarnixCon
