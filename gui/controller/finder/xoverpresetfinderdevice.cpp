/*
 * Turns the preset finder into one for a device: presets on the clipboard become upload requests,
 * and selected presets in removable slots become delete requests. It only emits these requests and
 * leaves carrying them out to whoever is connected. Paste follows the clipboard and Remove follows
 * the selection, so the two actions are enabled along separate paths. The constructor creates
 * icons and actions before it calls refresh, because the hooks that refresh runs use them.
 */
#include "controller/finder/xoverpresetfinderdevice.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>

#include <variant>

#include "common/styleparams/globalstyleparams.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetlistsortedmodel.h"
#include "pxl/libraries/xoverpresetmimedata.h"

namespace TarnixCon {

namespace {

// Slots in the banks below 16 hold presets a user may remove.
bool isRemovableSlot(const Pxa::XoverPresetInfoList::Info &info)
{
    // get_if gives null when the location holds another kind of value, so such a preset is not
    // removable. Bank 15 still passes, bank 16 does not.
    const auto *slot = std::get_if<Pxa::PresetInfoList::Index>(&info.location);
    return slot && slot->bank < 16;
}

// Gives null for clipboard content of another type. The clipboard keeps ownership and the pointer
// may become invalid when its content changes, so it is fetched anew for each use and never
// stored.
const Pxl::XoverPresetMimeData *clipboardPresets()
{
    return qobject_cast<const Pxl::XoverPresetMimeData *>(QGuiApplication::clipboard()->mimeData());
}

} // namespace

XoverPresetFinderDevice::XoverPresetFinderDevice(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent)
    : XoverPresetFinder(facade, parent)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    m_checkIcon = style->icon(QStringLiteral("check")).pixmap(21, 21);
    m_blockIcon = style->icon(QStringLiteral("stop")).pixmap(21, 21);

    m_pasteAction = new QAction(tr("Paste Presets"), this);
    m_pasteAction->setShortcut(QKeySequence::Paste);
    m_pasteAction->setShortcutVisibleInContextMenu(true);
    // The shortcut works while the finder or one of its child widgets, such as a list, has the
    // focus, and leaves Paste elsewhere in the window alone.
    m_pasteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_pasteAction);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    m_removeAction = new QAction(style->icon(QStringLiteral("minus32")), tr("Remove from Device"), this);
    addAction(m_removeAction);

    connect(m_pasteAction, &QAction::triggered, this, [this] {
        // The receiver gets a borrowed pointer and must copy what it needs before the clipboard
        // changes.
        if (const Pxl::XoverPresetMimeData *data = clipboardPresets())
            emit uploadRequested(data);
    });
    connect(m_removeAction, &QAction::triggered, this, [this] {
        const QVector<Pxa::XoverPresetInfoList::Info> infos = removableInfos();
        if (!infos.isEmpty())
            emit deleteRequested(infos);
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &XoverPresetFinderDevice::updatePasteAction);
    updatePasteAction();
    refresh();
}

XoverPresetFinderDevice::~XoverPresetFinderDevice() = default;

void XoverPresetFinderDevice::updatePasteAction()
{
    m_pasteAction->setEnabled(clipboardPresets() != nullptr);
}

QVector<Pxa::XoverPresetInfoList::Info> XoverPresetFinderDevice::removableInfos() const
{
    QVector<Pxa::XoverPresetInfoList::Info> result;
    const QVector<Pxa::XoverPresetInfoList::Info> infos =
        sortedModel()->infosOf(activeSelectionModel()->selectedIndexes());
    // Presets in other slots are left out without notice, so a mixed selection still yields its
    // removable part.
    for (const auto &info : infos) {
        if (isRemovableSlot(info))
            result << info;
    }
    return result;
}

FinderStatus XoverPresetFinderDevice::statusFor(const QModelIndexList &indexes) const
{
    FinderStatus status;
    // A status describes a single row, of whichever list is active; for none or several the
    // default, hidden status is returned.
    if (indexes.size() != 1)
        return status;
    status.shown = true;
    const QModelIndex &index = indexes.first();
    const bool onDevice = index.data(Pxl::XoverPresetListModel::InPrimaryListRole).toBool();
    const bool inLibrary = index.data(Pxl::XoverPresetListModel::InLibraryRole).toBool();
    status.deviceIcon = onDevice ? m_checkIcon : m_blockIcon;
    status.deviceText = onDevice ? tr("installed on device") : tr("not installed on device");
    status.libraryIcon = inLibrary ? m_checkIcon : m_blockIcon;
    status.libraryText = inLibrary ? tr("found in local library") : tr("not found in local library");
    return status;
}

void XoverPresetFinderDevice::configureView(QAbstractItemView *view)
{
    // The lists accept drops but start no drags. With single selection, the texts updateDetails
    // has for several rows do not come up here.
    view->setDragDropMode(QAbstractItemView::DropOnly);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

void XoverPresetFinderDevice::updateActions()
{
    // Uses the same filter as the triggered action, so Remove is enabled exactly when it would
    // have something to request.
    m_removeAction->setEnabled(!removableInfos().isEmpty());
}

} // namespace TarnixCon
