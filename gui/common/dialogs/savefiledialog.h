#pragma once

#include <QString>

class QWidget;

namespace PxaGui {

// The program's save-file question. Shows the save-file dialog of the installed
// prompter and, when the name the user typed has no extension, appends the
// extension of the filter entry selected in the dialog. The filter lists entries
// separated by ";;", each a title followed by its patterns in parentheses
// ("Plain Text (*.csv)"). Returns the chosen path, empty when cancelled.
QString getSaveFileNameWithSuffix(QWidget *parent, const QString &caption, const QString &directory,
                                  const QString &filter);

// The path with the extension of the filter entry appended when the file name
// (not the folders above it) holds no dot. Of an entry with several patterns
// ("Images (*.png *.jpg)") the first one counts. An empty path stays empty.
QString withFilterSuffix(const QString &path, const QString &filterEntry);

} // namespace PxaGui
