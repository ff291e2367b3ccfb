/*
 * Lists a library's speaker presets for browsing: one entry at a time can be selected, dragging is
 * off, and with no actions of its own updateActions() has nothing to do.
 */
#include "controller/finder/xoverpresetfinderlib.h"

#include <QAbstractItemView>

namespace TarnixCon {

XoverPresetFinderLib::XoverPresetFinderLib(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent)
    : XoverPresetFinder(facade, parent)
{
    refresh();
}

XoverPresetFinderLib::~XoverPresetFinderLib() = default;

FinderStatus XoverPresetFinderLib::statusFor(const QModelIndexList &) const
{
    return {};
}

void XoverPresetFinderLib::configureView(QAbstractItemView *view)
{
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

void XoverPresetFinderLib::updateActions() {}

} // namespace TarnixCon
