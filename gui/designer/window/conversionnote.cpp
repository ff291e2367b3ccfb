/*
 * Works out which real outputs lose their amplifier channel in a conversion and puts their names
 * into a sentence, which conversionQuestion() appends to the question.
 */
#include "designer/window/conversionnote.h"

#include <QCoreApplication>
#include <QStringList>

#include "pxa/preset/dpreset.h"
#include "pxa/rqbin/amplifiercharacteristic.h"
#include "pxl/rules/outputlayout.h"

QString virtualOutputsNote(const Pxa::DPreset &preset, const Pxa::AmplifierCharacteristic &amplifier)
{
    const int channels = amplifier.dacOutputCount();
    const int physical = Pxl::physicalOutputCount(preset);
    if (channels <= 0 || channels >= physical)
        return QString();
    const int leading = Pxl::leadingVirtualOutputCount(preset);
    QStringList names;
    // Real outputs follow the leading virtual ones, and the first of them keep the channels. With
    // 2 leading, 8 real outputs and 4 channels, the loop names the indexes 6 to 9. The check above
    // ensures at least one name.
    for (int i = leading + channels; i < leading + physical; ++i)
        names << Pxl::outputChannelLabel(preset, i);
    const QString outputs = names.join(QStringLiteral(", "));
    const QString amplifierText =
        channels == 1 ? QCoreApplication::translate("ConversionNote", "The new amplifier has 1 channel")
                      : QCoreApplication::translate("ConversionNote", "The new amplifier has %1 channels").arg(channels);
    const QString outputText =
        names.size() == 1
            ? QCoreApplication::translate("ConversionNote", "%1 will stay in the presets as a virtual output")
            : QCoreApplication::translate("ConversionNote", "%1 will stay in the presets as virtual outputs");
    // Both texts are filled in by one arg() call, so a percent sign with a digit in an output's
    // label is not taken for a placeholder.
    return QCoreApplication::translate("ConversionNote", "%1: %2, also if you convert back later.")
        .arg(amplifierText, outputText.arg(outputs));
}

QString conversionQuestion(const QString &question, const Pxa::DPreset &preset,
                           const Pxa::AmplifierCharacteristic &amplifier)
{
    const QString note = virtualOutputsNote(preset, amplifier);
    return note.isEmpty() ? question : QStringLiteral("%1\n\n%2").arg(question, note);
}
