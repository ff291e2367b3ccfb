#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/tree/tiaddr.h"

class LedIndicator;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Pxa {
class MonitoringData;
}

namespace TarnixCon {

// The bottom bar of a logical channel: whether its input carries signal (or that
// it needs an input), in the detailed form the input's name and the speaker
// preset, and one button under each output meter. Clicks ask for the input
// settings, the output settings or another speaker preset.
class ChannelFooterWidget : public QFrame
{
    Q_OBJECT
public:
    explicit ChannelFooterWidget(QWidget *parent = nullptr);

    // The channel /device/input[n]; detailed shows the input button and the speaker preset.
    void setChannel(const Pxa::TIAddr &channelAddress, bool detailed);
    void setSelectInput(bool selectInput);
    void setSpeakerPresetMissing(bool missing);
    void setSpeakerPresetName(const QString &name);
    void setInputText(const QString &text);
    // Shows the channel's input state from the monitoring data; levelDb is the
    // channel's input level.
    void updateSignal(const Pxa::MonitoringData &data, double levelDb, bool muted);
    // One button per text, replacing the former ones.
    void setOutputLabels(const QStringList &labels);
    // Puts the output buttons at the global x positions, one per button, and the
    // speaker preset to the left of the first.
    void placeOutputButtons(const QList<int> &globalXs);

    const Pxa::TIAddr &channelAddress() const { return m_channelAddress; }
    bool isDetailed() const { return m_detailed; }
    bool needsInputSelection() const { return m_selectInput; }
    bool isSpeakerPresetMissing() const { return m_speakerPresetMissing; }
    const QVector<QPushButton *> &outputButtons() const { return m_outputButtons; }

signals:
    void inputSettingsRequested();
    void outputSettingsRequested();
    void changeSpeakerPresetRequested(const Pxa::TIAddr &channelAddress);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refreshVisibility();
    void refreshSpeakerPresetText();
    void refreshUrgency();

    bool m_selectInput = false;
    bool m_speakerPresetMissing = false;
    bool m_detailed = false;
    QString m_speakerPresetName;
    QHBoxLayout *m_layout;
    QLabel *m_inLabel;
    LedIndicator *m_signalLamp;
    QLabel *m_signalLabel;
    QVector<QPushButton *> m_outputButtons;
    QPushButton *m_inputButton;
    QLabel *m_speakerPresetLabel;
    QPushButton *m_speakerPresetButton;
    Pxa::TIAddr m_channelAddress;
};

} // namespace TarnixCon
