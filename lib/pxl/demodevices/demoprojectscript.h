#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Pxl {

// The demo projects that ship with the program are SQL scripts (schema and
// rows of a designer project database); this runs one into an open database,
// typically an in-memory SQLite one, so that the simulated-device builder can
// read it like a project file.
class DemoProjectScript
{
public:
    // Runs the statements of the script (separated by ";" at line ends) in
    // one transaction; false, with a warning, when the file cannot be read or
    // a statement fails (nothing of the script is kept then).
    static bool run(QSqlDatabase &database, const QString &scriptPath);
};

} // namespace Pxl
