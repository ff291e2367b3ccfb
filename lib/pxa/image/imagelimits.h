#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Pxa {

class PresetDescription;
class TreeItem;
class TreeItemDescription;

// Refuses, with TreeExportFailure, a preset whose count does not fit the
// field or the records the image has for it.
[[noreturn]] void refuseImageLimit(const char *what, qint64 value, qint64 limit);

// The value when it lies in 0..limit; refused as above otherwise.
qint64 requireImageLimit(const char *what, qint64 value, qint64 limit);

// Refuses, with TreeImportFailure, an image whose header gives the device a
// count of children of a tag that the preset type's rule for them does not
// allow ("Image holds 5 input items, the preset type allows 1 to 4").
void requireDeviceChildCount(const PresetDescription &description, const QString &tag, int count);

// A new child while an image is read; TreeImportFailure when the preset
// description allows no further child of that tag.
TreeItem *addChildOrFail(TreeItem *parent, const QString &tag);

// Adds children of one tag to one parent while an image is read, as
// addChildOrFail does, but with the tag's description and the room left for
// it looked up once rather than per child. A new child gets its default
// children except those of the tags in replaced, which the reader adds
// itself. Nothing else may add or remove children of that tag on that parent
// while an appender is used.
class ImageChildAppender
{
public:
    ImageChildAppender(TreeItem *parent, const QString &tag, const QStringList &replaced = QStringList());

    TreeItem *append();

private:
    TreeItem *m_parent;
    QString m_tag;
    QStringList m_replaced;
    const TreeItemDescription *m_description;
    int m_room = 0;
};

} // namespace Pxa
