#pragma once

#include "common/views/userpresettableview.h"

// A user preset table whose drags never take presets away: whatever the drop
// target does with them (a foreign target may even accept a move), the rows
// stay where they are. Reordering inside a table is the model's own move on
// drop.
class CopyDragPresetTableView : public UserPresetTableView
{
    Q_OBJECT
public:
    using UserPresetTableView::UserPresetTableView;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
