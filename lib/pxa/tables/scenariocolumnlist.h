#pragma once

#include <QPair>
#include <QStringList>
#include <QVector>

namespace Pxa {

// The columns of one table of the scenario database: the base list, and the
// columns that files of a later version add.
struct ScenarioColumnList
{
    QStringList base;
    // (file version, columns): the columns exist when the file version is greater.
    QVector<QPair<int, QStringList>> added;

    // The columns a row of a file of the given version is read with.
    QStringList columnsFor(int fileVersion) const;
};

} // namespace Pxa
