#pragma once

#include <QWidget>

class QComboBox;
class UiPresetConnector;

namespace Pxa {
class DPreset;
class TIAddr;
} // namespace Pxa

// Refills a mapping box: "Default" (no data), then "Out 1" .. "Out n"; the
// item index is the stored value + 1. Its signals stay blocked meanwhile.
void populateMv7ChannelBox(QComboBox *box, int outputCount);

// Which preset output feeds each of the four MV7 channels ("device"/"output-map").
class Mv7ChannelEditor : public QWidget
{
    Q_OBJECT
public:
    Mv7ChannelEditor(Pxa::DPreset *preset, QWidget *parent = nullptr);

    QComboBox *channelBox(int k) const { return m_boxes[k]; }

private:
    void refill();
    void onStructureChanged(const Pxa::TIAddr &parent);

    Pxa::DPreset *m_preset;
    UiPresetConnector *m_connector;
    QComboBox *m_boxes[4] = {};
};
