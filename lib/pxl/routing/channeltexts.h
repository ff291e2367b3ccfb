#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/tree/tiaddr.h"

namespace Pxa {
class DPreset;
class MonitoringData;
class TreeItem;
} // namespace Pxa

namespace Pxl {

// Texts and numbers that the windows show for the channels of an amplifier's
// global preset, for speaker presets and for input levels.

// The output numbers plus 1, joined with "/": outputs 0 and 2 give "1/3".
QString numbersText(const QVector<int> &outputs);
// The numbers of the outputs that the input feeds.
QString outputNumbersForInput(const Pxa::DPreset &preset, const Pxa::TIAddr &inputAddress);
// outputNumbersForInput of every input, in input order.
QStringList outputNumbersPerInput(const Pxa::DPreset &preset);
// "1/2: Main": the input's output numbers and its name; without a preset or
// name those parts are empty.
QString inputCaption(const Pxa::DPreset *preset, const Pxa::TIAddr &inputAddress);

// "Component (Display name)" of a speaker preset.
QString nameWithParenthesisedDetail(const Pxa::XoverPresetInfoList::Info &info);
// Product line, component in bold and preset in italics, as rich text; the
// names are escaped.
QString xoverPresetInfoHtml(const Pxa::XoverPresetInfoList::Info &info);

// "999 Hz", "1 kHz", "12.5 kHz".
QString frequencyText(int hz);
// The nominal band of a speaker-meta item, "45 Hz - 18 kHz"; "?" without an item.
QString nominalBandText(const Pxa::TreeItem *speakerMeta);

// Whether a channel whose input has the type still needs an input to be
// selected; danteAvailable tells whether the device offers its Dante inputs.
bool inputNeedsSelection(int inputType, bool danteAvailable);
// The positions among the device's twelve input level meters (Analog 1 to 4,
// AES 1 to 4, Dante 1 to 4) of the physical sources of the input type.
QVector<int> physicalInputPositions(int inputType);
// The level in dB of the input channel: the sum of the linear meter levels of
// the sources of the input type the device reports for the channel. levels
// holds all twelve meters; no source gives minus infinity.
double sumOfLevelsDb(const QVector<float> &levels, const Pxa::MonitoringData &monitoring,
                     const Pxa::TIAddr &channelAddress);

} // namespace Pxl
