/*
 * Keeps gain sliders, mute widgets and delay editors showing what custom controls add to a
 * channel. Widgets are registered under a channel address, brought up to date at once, and
 * refreshed later by signals from the watcher and the preset. A signal about one value reaches
 * only the widgets whose channel it concerns, while a change of definitions or of the preset
 * refreshes them all. The update methods read their inputs afresh on each call and write only to
 * the widget, so they can be repeated in any order.
 */
#include "controller/cusconn/pccusconconnector.h"

#include <QWidget>

#include <cmath>

#include "common/editors/delay192editor.h"
#include "common/inputs/fancyslider.h"
#include "common/utils/guiutils.h"
#include "pxa/preset/dpreset.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/devicewatcher.h"

namespace {

const QString gainTag = QStringLiteral("gain");
const QString delay192Tag = QStringLiteral("delay192");
const QString bypassDelayTag = QStringLiteral("bypass-delay");

// Walks every entry of the list, drops those whose widget is gone and hands
// the others that the test accepts to the update.
template<typename Widget, typename Test, typename Update>
void walk(QMultiHash<Pxa::TIAddr, QPointer<Widget>> &list, Test concerns, Update update)
{
    // Erasing yields the next entry, so the iterator advances by itself only when an entry stays.
    // The update must not register widgets in the same list, since an insertion can invalidate the
    // iterator.
    for (auto it = list.begin(); it != list.end();) {
        if (!it.value()) {
            it = list.erase(it);
            continue;
        }
        if (concerns(it.key()))
            update(it.value().data(), it.key());
        ++it;
    }
}

} // namespace

PcCusConConnector::PcCusConConnector(Pxl::Cus::DeviceWatcher *watcher, Pxa::DPreset *preset, QObject *parent)
    : QObject(parent)
    , watcher(watcher)
    , preset(preset)
{
    // Either source may be null: without a watcher the updates show no custom control influence,
    // and without a preset the channel's own values take their fallbacks.
    if (watcher) {
        connect(watcher, &Pxl::Cus::DeviceWatcher::cusConValuesChanged, this,
                &PcCusConConnector::onCusConValuesChanged);
        connect(watcher, &Pxl::Cus::DeviceWatcher::cusConDefinitionsChanged, this, &PcCusConConnector::updateAll);
    }
    if (preset) {
        connect(preset, &Pxa::DPreset::presetChanged, this, &PcCusConConnector::updateAll);
        connect(preset, &Pxa::DPreset::valueChanged, this, &PcCusConConnector::onParameterChanged);
    }
}

void PcCusConConnector::registerDelay192Editor(PxaGui::Delay192Editor *editor, const Pxa::TIAddr &channel)
{
    if (!editor)
        return;
    // The list is a multi-hash, so several editors can share one channel. Registering an editor
    // again adds a second entry and leaves the earlier one in place, so an editor registered under
    // two channels is updated for both.
    delay192Editors.insert(channel, editor);
    updateDelay192Editor(editor, channel);
}

void PcCusConConnector::registerGainSlider(PxaGui::FancySlider *slider, const Pxa::TIAddr &channel)
{
    if (!slider)
        return;
    gainSliders.insert(channel, slider);
    updateGainSlider(slider, channel);
}

void PcCusConConnector::registerMuteWidget(QWidget *widget, const Pxa::TIAddr &channel)
{
    if (!widget)
        return;
    muteWidgets.insert(channel, widget);
    updateMuteWidget(widget, channel);
}

void PcCusConConnector::onCusConValuesChanged(const Pxa::CusConValueAddress &address)
{
    // The tests below use the watcher without checking it again.
    if (!watcher)
        return;
    auto gainOrMute = [this, &address](const Pxa::TIAddr &channel) {
        return watcher->affectsGainOrMuteAt(address, channel);
    };
    walk(gainSliders, gainOrMute, [this](PxaGui::FancySlider *s, const Pxa::TIAddr &a) { updateGainSlider(s, a); });
    walk(muteWidgets, gainOrMute, [this](QWidget *w, const Pxa::TIAddr &a) { updateMuteWidget(w, a); });
    walk(
        delay192Editors, [this, &address](const Pxa::TIAddr &channel) { return watcher->affectsDelayAt(address, channel); },
        [this](PxaGui::Delay192Editor *e, const Pxa::TIAddr &a) { updateDelay192Editor(e, a); });
}

void PcCusConConnector::updateAll()
{
    auto all = [](const Pxa::TIAddr &) { return true; };
    walk(gainSliders, all, [this](PxaGui::FancySlider *s, const Pxa::TIAddr &a) { updateGainSlider(s, a); });
    walk(muteWidgets, all, [this](QWidget *w, const Pxa::TIAddr &a) { updateMuteWidget(w, a); });
    walk(delay192Editors, all,
         [this](PxaGui::Delay192Editor *e, const Pxa::TIAddr &a) { updateDelay192Editor(e, a); });
}

// The preset reports the address of a single parameter, whereas widgets are registered under its
// parent, the channel. A change of the channel's "gain" child therefore refreshes the sliders
// registered for exactly that channel. Mute widgets have no branch here because their state comes
// from the watcher alone.
void PcCusConConnector::onParameterChanged(const Pxa::TIAddr &address)
{
    if (address.isEmpty())
        return;
    const QString tag = address.lastTag();
    const Pxa::TIAddr channel = address.parent();
    auto atChannel = [&channel](const Pxa::TIAddr &registered) { return registered == channel; };
    if (tag == gainTag) {
        walk(gainSliders, atChannel,
             [this](PxaGui::FancySlider *s, const Pxa::TIAddr &a) { updateGainSlider(s, a); });
    } else if (tag == delay192Tag || tag == bypassDelayTag) {
        // The bypass flag matters as much as the delay value, as it decides whether the channel's
        // own delay counts towards the total.
        walk(delay192Editors, atChannel,
             [this](PxaGui::Delay192Editor *e, const Pxa::TIAddr &a) { updateDelay192Editor(e, a); });
    }
}

void PcCusConConnector::updateGainSlider(PxaGui::FancySlider *slider, const Pxa::TIAddr &channel) const
{
    // Control kind 0 means that no custom control acts on the channel's gain or mute, so the
    // marker is switched off.
    if (!watcher || watcher->cusConControlKindAt(channel) == 0) {
        slider->setMarker(0, false);
        return;
    }
    // The marker shows the channel's own gain plus the controls' share: -3.5 dB and -2.25 dB give
    // -5.75, which becomes -57.5 tenths and is cut towards zero to position -57.
    const double total = numberAt(channel.child(gainTag), 0.0) + watcher->combinedCusConValueAt(channel).gain;
    // The sliders count tenths of a dB.
    const double position = std::trunc(total * 10.0);
    // Limiting happens while the value is still a double, because converting a double outside the
    // range of int is undefined. A total beyond the slider's range puts the marker at its end.
    const int clamped = int(qBound(double(slider->minimum()), position, double(slider->maximum())));
    slider->setMarker(clamped, true);
}

void PcCusConConnector::updateMuteWidget(QWidget *widget, const Pxa::TIAddr &channel) const
{
    // The order of the tests matters: the watcher is checked before it is used, and the combined
    // value counts only where a control exists.
    const bool muted = watcher && watcher->cusConControlKindAt(channel) != 0
                       && watcher->combinedCusConValueAt(channel).mute;
    PxaGui::setBoolStyleProperty(widget, "cusConMute", muted);
}

void PcCusConConnector::updateDelay192Editor(PxaGui::Delay192Editor *editor, const Pxa::TIAddr &channel) const
{
    if (!watcher || !watcher->hasCusConDelayAt(channel)) {
        editor->setCusConDelay(0, false);
        return;
    }
    const double cus = watcher->cusConDelayAt(channel);
    const bool bypass = flagAt(channel.child(bypassDelayTag), false);
    const double own = numberAt(channel.child(delay192Tag), 0.0);
    // With 96.6 from the controls and an own delay of 48, the total is 144, or 96 when the own
    // delay is bypassed. With -100 and 40 the sum is -60, and the editor gets 0; the test also
    // avoids converting a negative double to an unsigned type, which is undefined.
    const double total = std::trunc(bypass ? cus : cus + own);
    // A negative total cannot be shown by the editor, which counts upwards from 0.
    editor->setCusConDelay(total > 0.0 ? quint32(total) : 0u, true);
}

double PcCusConConnector::numberAt(const Pxa::TIAddr &address, double fallback) const
{
    // A parameter absent from the preset yields the fallback, so a channel without a gain entry
    // counts as 0 dB and its marker shows the controls' share alone.
    if (address.isEmpty() || !preset || !preset->exists(address))
        return fallback;
    return preset->value(address).toDouble();
}

bool PcCusConConnector::flagAt(const Pxa::TIAddr &address, bool fallback) const
{
    // With the fallback used above, a channel that has no bypass entry counts as not bypassed.
    if (address.isEmpty() || !preset || !preset->exists(address))
        return fallback;
    return preset->value(address).toBool();
}
