#pragma once

#include <QColor>

#include <memory>

#include "pxl/libraries/userpresetlistdecorations.h"

namespace Pxl {
namespace Cus {

// What the creator's and the manager's custom-controller models take from the
// windows' style: what the user preset lists take (icons, the weak text
// colour, cell sizes) and the semi-alert and alert text colours. The windows
// install their own (the style's icons and colours) once at start-up, before
// any model is built; this base gives no icons, fixed colours and no sizes.
// The models' buttons and menu entries are row commands (Pxl::RowCommand),
// of which the views make their actions.
class ModelDecorations : public UserPresetListDecorations
{
public:
    ~ModelDecorations() override;

    virtual QColor semiAlertTextColour() const;
    QColor alertTextColour() const override;

    // The decorations the models use; the base ones until others are installed.
    static const ModelDecorations &instance();
    // Null restores the base decorations.
    static void install(std::shared_ptr<const ModelDecorations> decorations);
};

} // namespace Cus
} // namespace Pxl
