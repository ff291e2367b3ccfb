/*
 * Collects the crossover presets of a row model into a list and, separately, renders references to
 * uninstalled inputs as HTML. The first function filters rows by preset type and converts those
 * that remain; the second turns input ids into names. They share no state.
 */
#include "pxl/upload/xoverpresethelpers.h"

#include <QCoreApplication>

#include "pxa/preset/dpreset.h"
#include "pxa/tables/globaltables.h"
#include "pxl/core/logcategories.h"
#include "pxl/dspresources/presetlistrows.h"
#include "pxl/routing/xoverpresetinfofrompreset.h"

namespace Pxl {

namespace {

constexpr int XoverHelpersCrossoverTypeId = 4000;

} // namespace

Pxa::XoverPresetInfoList xoverPresetInfoListFromModel(PresetListRows &rows)
{
    Pxa::XoverPresetInfoList list;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const Pxa::DPreset *preset = rows.presetAt(row);
        if (!preset) {
            qCWarning(lcLibraries).noquote() << "In DDD: Ignoring unreadable preset @" << row;
            continue;
        }
        if (preset->presetTypeId() != XoverHelpersCrossoverTypeId) {
            qCWarning(lcLibraries).noquote() << "In DDD: Ignoring preset of type"
                                             << QStringLiteral("PTI%1").arg(preset->presetTypeId()) << "@" << row;
            continue;
        }
        // The location holds the model row, not the position in the list: if row 1 of rows 0 to 2
        // is skipped, the two entries still point at rows 0 and 2.
        list.add(xoverPresetInfoFromPreset(*preset, Pxa::XoverPresetInfoList::Location(std::in_place_index<1>, row)));
    }
    return list;
}

QString uninstalledInputReport(const QVector<QPair<QString, int>> &references)
{
    const QMap<int, QString> &names = Pxa::userInputNames();
    QString html = QStringLiteral("<ul>");
    for (const auto &reference : references) {
        // Both texts go into one arg() call, so a "%2" inside a preset name is not taken for a
        // placeholder. An id without a known name yields empty quotes.
        html += QCoreApplication::translate("Pxl::XoverPresetHelpers",
                                            "<li>In preset \"%1\": Reference to uninstalled input \"%2\"</li>")
                    .arg(reference.first.toHtmlEscaped(), names.value(reference.second).toHtmlEscaped());
    }
    html += QStringLiteral("</ul>");
    return html;
}

} // namespace Pxl
