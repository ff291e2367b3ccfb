#pragma once

#include <QString>

namespace Pxa {
class AmplifierCharacteristic;
class DPreset;
}

// The sentence that a conversion question adds when the amplifier after the
// conversion has fewer channels than the preset has real outputs: which
// outputs stay in the presets as virtual outputs (also after converting back).
// Empty when every real output keeps an amplifier channel or the amplifier has
// no table of channels.
QString virtualOutputsNote(const Pxa::DPreset &preset, const Pxa::AmplifierCharacteristic &amplifier);
// The question, followed by the note above as a paragraph of its own when
// there is one.
QString conversionQuestion(const QString &question, const Pxa::DPreset &preset,
                           const Pxa::AmplifierCharacteristic &amplifier);
