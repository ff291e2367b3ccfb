#pragma once

#include <QListView>

class QMenu;

// The list of the project's presets in the designer. Besides showing and
// selecting, the user moves a preset up or down or deletes it by context menu
// or by Ctrl+Shift+Up/Down; the view only asks for these changes by signals.
class ZorPresetListView : public QListView
{
    Q_OBJECT
public:
    explicit ZorPresetListView(QWidget *parent = nullptr);

    // The context menu of a row: move up, move down, delete. Owned by the caller.
    QMenu *createRowMenu(int row, QWidget *parent);

signals:
    void sigCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void deleteRequested(int row);
    void presetSwapRequested(int row, int neighbourRow);

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
