#include "pxl/scenario/synctexts.h"

#include <QCoreApplication>

namespace Pxl {

namespace {

QString syncTextOrUnknown(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-- unknown --") : text;
}

} // namespace

QString riggingSummaryText(const RiggingSummaryLines &summary)
{
    QString text = QStringLiteral("%1 (%2)\n").arg(syncTextOrUnknown(summary.systemName),
                                                  syncTextOrUnknown(summary.setupName));
    if (summary.manualPinpoint >= 0)
        text += QStringLiteral("pinpoint set to %1\n").arg(summary.manualPinpoint);
    text += QStringLiteral("----------\n");
    for (const RiggingSummaryLines::Component &component : summary.components) {
        text += QStringLiteral("%1: %2\u00b0").arg(syncTextOrUnknown(component.name)).arg(component.mountAngle);
        if (component.isSpeaker) {
            text += QStringLiteral(", %1 dB, %2")
                        .arg(component.gainDb)
                        .arg(component.filterSettingName.isEmpty() ? QStringLiteral("UNKNOWN FILTER SETTING")
                                                                   : component.filterSettingName);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString beamFilterStateText(int state)
{
    const char *text = nullptr;
    switch (state) {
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
