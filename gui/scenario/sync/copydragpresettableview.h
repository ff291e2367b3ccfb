#pragma once

#include <functional>

#include "common/views/userpresettableview.h"

class QDrag;

// A user preset table whose drags never take presets away: whatever the drop
// target does with them (a foreign target may even accept a move), the rows
// stay where they are. Reordering inside a table is the model's own move on
// drop.
class CopyDragPresetTableView : public UserPresetTableView
{
    Q_OBJECT
public:
    using UserPresetTableView::UserPresetTableView;

    // Runs a drag to its end and returns the action the drop target took.
    // The windowing system's drag (QDrag::exec) unless replaced: a test puts
    // in a stand-in where a drop target of its own answers, since an
    // offscreen platform ends every drag at once. Returns the runner it
    // replaced; an empty runner puts the windowing system's back.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag, Qt::DropActions supported,
                                                    Qt::DropAction defaultAction)>;
    static DragRunner setDragRunner(DragRunner runner);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
