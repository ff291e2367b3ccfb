/*
 * Builds the message text of the tree errors. Classes directly below Exception pass the text to
 * its constructor, while those below TreeItemError set it in their body, because that class offers
 * just a default constructor. Where a message has several placeholders, one arg() call fills them
 * in a single pass, so a percent sign inside a tag or name is not expanded again.
 */
#include "pxa/tree/treeerrors.h"

namespace Pxa {

TreeImportFailure::TreeImportFailure(const QString &text)
    : Exception(text)
{
}

IllegalChildArraySizeError::IllegalChildArraySizeError(int requested, const QString &parent,
                                                       const QString &childTag, int minCount,
                                                       int maxCount)
{
    // The numbers become strings first because this form of arg() takes strings. Nine children
    // where one to eight are allowed read "Size 9 forbidden rack > slot, allowed range is 1..8".
    setMessage(QStringLiteral("Size %1 forbidden %2 > %3, allowed range is %4..%5")
                   .arg(QString::number(requested), parent, childTag, QString::number(minCount),
                        QString::number(maxCount)));
}

TreeItemDataOutOfRange::TreeItemDataOutOfRange(int value, const QString &tag)
{
    setMessage(QStringLiteral("Illegal value %1 on item of tag %2").arg(QString::number(value), tag));
}

IllegalItemData::IllegalItemData(const QVariant &value, const QString &tag)
{
    setMessage(QStringLiteral("Illegal data %1 (%2) for item of tag %3.")
                   .arg(value.toString(), QString::fromLatin1(value.typeName()), tag));
}

ChildNotFoundError::ChildNotFoundError(const QString &parent, const QString &tag)
{
    setMessage(QStringLiteral("ChildNotFoundError: %1 has not enough children named %2").arg(parent, tag));
}

FailedChildCreationError::FailedChildCreationError(const QString &parent, const QString &childTag,
                                                   const QString &reason)
{
    setMessage(QStringLiteral("FailedChildCreationError: %1 could not create %2: %3")
                   .arg(parent, childTag, reason));
}

TreeExportFailure::TreeExportFailure(const QString &text)
{
    setMessage(text);
}

PresetDescriptionError::PresetDescriptionError(const QString &where, const QString &what)
    : Exception(QStringLiteral("PresetDescriptionError in %1: %2").arg(where, what))
{
}

TreeItemAddressError::TreeItemAddressError(const QString &address, const QString &reason)
    : Exception(QStringLiteral("Address \"%1\" invalid: %2").arg(address, reason))
{
}

} // namespace Pxa
