/*
 * Asks for a file name to save under and completes a name typed without an extension from the
 * filter entry the user selected.
 */
#include "common/dialogs/savefiledialog.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "common/prompt/prompter.h"

namespace PxaGui {

QString withFilterSuffix(const QString &path, const QString &filterEntry)
{
    // At least one character must follow the star, so "(*)" does not match and adds nothing.
    // "Plain Text (*.csv)" captures ".csv", which turns "preset" into "preset.csv".
    static const QRegularExpression patterns(QStringLiteral("\\(\\*(.+)\\)"));

    if (path.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    const QRegularExpressionMatch match = patterns.match(filterEntry);
    if (!match.hasMatch())
        return path;
    // "(*.png *.jpg)" captures ".png *.jpg": only the first pattern's extension.
    const QString suffix = match.captured(1).section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
    return path + suffix;
}

QString getSaveFileNameWithSuffix(QWidget *parent, const QString &caption, const QString &directory,
                                  const QString &filter)
{
    QString selectedFilter;
    // A cancelled question gives an empty path, which withFilterSuffix passes on unchanged.
    const QString answer = Prompter::instance().saveFileName(parent, caption, directory, filter, &selectedFilter);
    return withFilterSuffix(answer, selectedFilter);
}

} // namespace PxaGui
