#pragma once

#include <QPixmap>
#include <QString>

// Where the style's files come from: the live styling folder when one is set
// and holds a file of that name, else the embedded resources.

// Keeps the live styling folder (empty for none).
void setLiveStylingDirectory(const QString &directory);
bool isLiveStylingEnabled();
QString liveStylingDirectory();
// The live styling folder's file of that name when it exists, else ":/<name>".
QString stylingFilePath(const QString &name);
// True when the live styling folder holds an "icons" folder.
bool hasCustomIcons();

// The pixmap, or a null pixmap and the warning "Failed to read pixmap from" path.
QPixmap loadPixmapOrWarn(const QString &path);
