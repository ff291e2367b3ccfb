/*
 * Appends to the base columns each later group whose version lies strictly below the file's.
 */
#include "pxa/tables/scenariocolumnlist.h"

namespace Pxa {

QStringList ScenarioColumnList::columnsFor(int fileVersion) const
{
    QStringList columns = base;
    for (const auto &later : added) {
        if (fileVersion > later.first)
            columns += later.second;
    }
    return columns;
}

} // namespace Pxa
