#pragma once

#include <QMultiHash>
#include <QObject>
#include <QPointer>

#include "pxa/cuscon/cusconvalueaddress.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiaddrhash.h"

namespace Pxa {
class DPreset;
}
namespace Pxl {
namespace Cus {
class DeviceWatcher;
}
} // namespace Pxl
namespace PxaGui {
class Delay192Editor;
class FancySlider;
} // namespace PxaGui
class QWidget;

// Shows on the channel editors of the controller window what the device's
// custom controllers add to a logical channel: a marker at the channel's total
// gain on each gain slider, the style property "cusConMute" on each mute
// widget while the controllers mute the channel, and the total delay on each
// delay editor. Editors register under their channel address and are kept up
// to date until they are destroyed.
class PcCusConConnector : public QObject
{
    Q_OBJECT

public:
    PcCusConConnector(Pxl::Cus::DeviceWatcher *watcher, Pxa::DPreset *preset, QObject *parent = nullptr);

    void registerDelay192Editor(PxaGui::Delay192Editor *editor, const Pxa::TIAddr &channel);
    void registerGainSlider(PxaGui::FancySlider *slider, const Pxa::TIAddr &channel);
    void registerMuteWidget(QWidget *widget, const Pxa::TIAddr &channel);

private:
    void onCusConValuesChanged(const Pxa::CusConValueAddress &address);
    void updateAll();
    void onParameterChanged(const Pxa::TIAddr &address);

    void updateGainSlider(PxaGui::FancySlider *slider, const Pxa::TIAddr &channel) const;
    void updateMuteWidget(QWidget *widget, const Pxa::TIAddr &channel) const;
    void updateDelay192Editor(PxaGui::Delay192Editor *editor, const Pxa::TIAddr &channel) const;

    double numberAt(const Pxa::TIAddr &address, double fallback) const;
    bool flagAt(const Pxa::TIAddr &address, bool fallback) const;

    QPointer<Pxl::Cus::DeviceWatcher> watcher;
    QPointer<Pxa::DPreset> preset;
    QMultiHash<Pxa::TIAddr, QPointer<PxaGui::FancySlider>> gainSliders;
    QMultiHash<Pxa::TIAddr, QPointer<QWidget>> muteWidgets;
    QMultiHash<Pxa::TIAddr, QPointer<PxaGui::Delay192Editor>> delay192Editors;
};
