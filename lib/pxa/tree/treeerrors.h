#pragma once

#include <QString>
#include <QVariant>

#include "pxa/core/exception.h"

namespace Pxa {

// Errors of parameter trees, their descriptions and addresses, and of the images made from them.

class TreeImportFailure : public Exception
{
public:
    explicit TreeImportFailure(const QString &text);
};

class TreeItemError : public Exception
{
protected:
    TreeItemError() = default;
};

// Refused child count. The child's rule is passed as its xml tag and the
// minimum and maximum count the parent's description allows.
class IllegalChildArraySizeError : public TreeItemError
{
public:
    IllegalChildArraySizeError(int requested, const QString &parent, const QString &childTag,
                               int minCount, int maxCount);
};

class TreeItemDataOutOfRange : public TreeItemError
{
public:
    TreeItemDataOutOfRange(int value, const QString &tag);
};

class IllegalItemData : public TreeItemError
{
public:
    IllegalItemData(const QVariant &value, const QString &tag);
};

class ChildNotFoundError : public TreeItemError
{
public:
    ChildNotFoundError(const QString &parent, const QString &tag);
};

class FailedChildCreationError : public TreeItemError
{
public:
    FailedChildCreationError(const QString &parent, const QString &childTag, const QString &reason);
};

class TreeExportFailure : public TreeItemError
{
public:
    explicit TreeExportFailure(const QString &text);
};

class PresetDescriptionError : public Exception
{
public:
    PresetDescriptionError(const QString &where, const QString &what);
};

class TreeItemAddressError : public Exception
{
public:
    TreeItemAddressError(const QString &address, const QString &reason);
};

} // namespace Pxa
