#pragma once

#include <QMetaObject>
#include <QTableView>

class QAction;
class QMenu;

namespace Pxa {
class Device;
}

// The table in which user presets are listed, copied, pasted and dragged
// between a device and the local library. Copy and Paste go through the
// clipboard; the model decides what is copied and what a drop does. Drags are
// taken only when they carry user presets; a drag within the view moves, one
// from elsewhere copies. A right click offers the clicked row's own commands
// (the model's RowCommandsRole) after Copy and Paste.
class UserPresetTableView : public QTableView
{
    Q_OBJECT
public:
    explicit UserPresetTableView(QWidget *parent = nullptr);

    // Shows the Copy action and lets it act when rows are selected.
    void setCopyEnabled(bool enabled);
    bool isCopyEnabled() const { return m_copyEnabled; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *pasteAction() const { return m_pasteAction; }

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

    void updateCopyAction();
    void updatePasteAction();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Runs the context menu at the global position.
    virtual void execContextMenu(QMenu *menu, const QPoint &globalPos);

private:
    void copy();
    void paste();

    QAction *m_copyAction;
    QAction *m_pasteAction;
    bool m_copyEnabled = false;
    QMetaObject::Connection m_selectionConnection;
};

// Asks whether to take over a device that another control unit holds; true
// when the user chose "Take Over".
bool askTakeOverConnection(const Pxa::Device *device, QWidget *parent);
