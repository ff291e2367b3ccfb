#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QVariant>

namespace Pxl {

// What the preset lists take from the windows' style: icons, the weak and
// alert text colours and cell sizes. The windows supply their own (the
// style's icons and colours); this base gives no icons, grey weak text, red
// alert text and no size hints.
class UserPresetListDecorations
{
public:
    virtual ~UserPresetListDecorations();

    virtual QIcon icon(const QString &name) const;
    virtual QColor weakTextColour() const;
    // The colour of texts that warn (red here).
    virtual QColor alertTextColour() const;
    // An invalid size gives no size hint.
    virtual QSize sizeHintForChars(int chars) const;
    // The size hint of a cell of that many characters as a model answers it:
    // none for an invalid size.
    QVariant sizeHintData(int chars) const;
    // A row's menu cell (a gear, 5 characters wide, kind "menu") for the
    // role, but for its entries, which the model gives.
    QVariant menuCellData(int role) const;
};

} // namespace Pxl
