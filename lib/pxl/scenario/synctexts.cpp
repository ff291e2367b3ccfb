/*
 * Builds display texts from plain values, without access to the scenario objects. The rigging
 * summary is put together line by line in the order of the components, while the beam filter text
 * is a lookup by state number. Numbers follow the user's default locale.
 */
#include "pxl/scenario/synctexts.h"

#include <QCoreApplication>
#include <QLocale>

namespace Pxl {

namespace {

QString syncTextOrUnknown(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-- unknown --") : text;
}

} // namespace

QString riggingSummaryText(const RiggingSummaryLines &summary)
{
    // The two-string form of arg replaces both markers in one pass, so a system name that itself
    // contains "%2" stays as it is.
    QString text = QStringLiteral("%1 (%2)\n").arg(syncTextOrUnknown(summary.systemName),
                                                  syncTextOrUnknown(summary.manufacturer));
    if (summary.manualPinpoint >= 0)
        text += QCoreApplication::translate("Pxl::SyncTexts", "pinpoint set to %1\n").arg(summary.manualPinpoint);
    text += QStringLiteral("---");
    const QLocale locale;
    // For these categories each component line ends after the mount angle.
    const bool ownDsp = summary.systemCategory == 3 || summary.systemCategory == 4;
    for (const RiggingSummaryLines::Component &component : summary.components) {
        text += QStringLiteral("\n%1 @ %2\u00b0").arg(component.name, locale.toString(component.mountAngle, 'f', 1));
        if (ownDsp || !component.isSpeaker)
            continue;
        const QString gain = QStringLiteral("%1 dB").arg(locale.toString(component.gainDb, 'f', 1));
        // With fewer than two settings there is no choice to report, so only the gain is shown.
        if (component.filterSettingNames.size() < 2) {
            text += QStringLiteral(" (%1)").arg(gain);
            continue;
        }
        const int index = component.filterSetting;
        // The index is checked because it comes separately from the names. With settings "Flat"
        // and "Cut", index 1, gain 3 and angle 2.5, an English locale gives "@ 2.5°" followed by
        // "(Cut, 3.0 dB)"; index 2 gives the unknown text.
        const QString setting = index >= 0 && index < component.filterSettingNames.size()
                                    ? component.filterSettingNames.at(index)
                                    : QStringLiteral("UNKNOWN FILTER SETTING");
        text += QStringLiteral(" (%1, %2)").arg(setting, gain);
    }
    return text;
}

QString beamFilterStateText(int state)
{
    const char *text = nullptr;
    switch (state) {
    // The macro only marks the literal for the translation tools; the lookup happens at the end,
    // and its context must match the one named here.
    case -1: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters not initialized"); break;
    case 0: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters off"); break;
    case 1: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters computed for this scenario"); break;
    case 2: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Scenario changed since beam filters computed"); break;
    case 3: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters active, not based on scenario"); break;
    case 100: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters active, computed by an older version"); break;
    case 101: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters active, computed by a newer version"); break;
    default: text = QT_TRANSLATE_NOOP("Pxl::SyncTexts", "Beam filters in unknown state"); break;
    }
    return QCoreApplication::translate("Pxl::SyncTexts", text);
}

} // namespace Pxl
