#include "pxa/converter/presetlisttable.h"

#include <QIODevice>
#include <QTextStream>

#include "pxa/presetlist/presetinfolist.h"

namespace Pxa {

void writePresetListTable(const PresetInfoList &list, QIODevice *device)
{
    QTextStream out(device);
    out << "#\tBank\tIndex\tName\n";
    if (list.componentCount() == 0) {
        out << "ERROR: Exported Preset List invalid!\n";
        return;
    }
    const auto &entries = list.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const auto &e = entries.at(i);
        out << (i + 1) << '\t' << QStringLiteral("0x%1").arg(int(e.index.bank), 2, 16, QLatin1Char('0')) << '\t'
            << QStringLiteral("0x%1").arg(int(e.index.index), 2, 16, QLatin1Char('0')) << '\t' << e.name << '\n';
    }
}

} // namespace Pxa
