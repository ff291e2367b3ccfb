/*
 * Offers a file's speaker presets for copying: the shortcut action and the view's drags both work
 * on an extended selection. Triggering the action runs copySelection(), which has the sorted model
 * pack the selected entries as mime data for the clipboard, and updateActions() enables the action
 * according to whether anything is selected.
 */
#include "controller/finder/xoverpresetfinderfile.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>

#include "pxl/libraries/xoverpresetlistsortedmodel.h"

namespace TarnixCon {

XoverPresetFinderFile::XoverPresetFinderFile(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent)
    : XoverPresetFinder(facade, parent)
{
    m_copyAction = new QAction(tr("Copy Selected Presets"), this);
    m_copyAction->setShortcut(QKeySequence::Copy);
    m_copyAction->setShortcutVisibleInContextMenu(true);
    // Fires while the focus is on the finder or one of its children, which needs the addAction()
    // below.
    m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_copyAction->setEnabled(false);
    addAction(m_copyAction);
    connect(m_copyAction, &QAction::triggered, this, &XoverPresetFinderFile::copySelection);
    // Comes last because updateActions() dereferences m_copyAction, and virtual calls reach this
    // class's overrides only once the base constructor has finished.
    refresh();
}

XoverPresetFinderFile::~XoverPresetFinderFile() = default;

void XoverPresetFinderFile::copySelection()
{
    const QModelIndexList selected = activeSelectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Presets of a source without a store cannot travel: nothing is copied.
    if (QMimeData *data = sortedModel()->mimeData(selected))
        QGuiApplication::clipboard()->setMimeData(data);
}

FinderStatus XoverPresetFinderFile::statusFor(const QModelIndexList &) const
{
    return {};
}

void XoverPresetFinderFile::configureView(QAbstractItemView *view)
{
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDragEnabled(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void XoverPresetFinderFile::updateActions()
{
    m_copyAction->setEnabled(activeSelectionModel()->hasSelection());
}

} // namespace TarnixCon
