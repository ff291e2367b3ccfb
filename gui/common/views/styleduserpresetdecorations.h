#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

#include "pxl/cuscon/modeldecorations.h"
#include "pxl/libraries/userpresetlistdecorations.h"

namespace PxaGui {

// The style's side of the lists' decorations, shared by every kind of them.
QIcon styledDecorationIcon(const QString &name);
QColor styledWeakTextColour(const QColor &fallback);
QColor styledSemiAlertTextColour(const QColor &fallback);
QColor styledAlertTextColour(const QColor &fallback);
QSize styledSizeHintForChars(int chars);

// Decorations as the windows show them: icons and the weak text colour come
// from the application style, sizes from the item font.
template <class Base>
class StyledDecorations : public Base
{
public:
    QIcon icon(const QString &name) const override { return styledDecorationIcon(name); }
    QColor weakTextColour() const override { return styledWeakTextColour(Base::weakTextColour()); }
    QSize sizeHintForChars(int chars) const override { return styledSizeHintForChars(chars); }
};

class StyledUserPresetListDecorations : public StyledDecorations<Pxl::UserPresetListDecorations>
{
public:
    QColor alertTextColour() const override
    {
        return styledAlertTextColour(Pxl::UserPresetListDecorations::alertTextColour());
    }
};

// The custom-controller models' decorations, with the style's alert colours.
class StyledCusConModelDecorations : public StyledDecorations<Pxl::Cus::ModelDecorations>
{
public:
    QColor semiAlertTextColour() const override;
    QColor alertTextColour() const override;
};

} // namespace PxaGui
