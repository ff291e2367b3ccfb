/*
 * Presents the manager's controllers as a table with one row per syncer and offers commands on
 * each row. Rows are added by onCusConFound() and removed when the definition reaches Erased or
 * the syncer is destroyed, whichever comes first. Views read commands through data() and hand the
 * chosen one back through setData(), which checks it and emits a request signal; the model itself
 * opens, erases and saves nothing. Whether a controller's window is open is not stored but asked
 * through the window query, so the window's owner must call windowChanged() when that changes.
 */
#include "pxl/cuscon/overviewmodel.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <utility>

#include "pxa/deviceinterface/device.h"
#include "pxl/core/itemroles.h"
#include "pxl/core/logcategories.h"
#include "pxl/cuscon/devicesyncer.h"
#include "pxl/cuscon/manager.h"
#include "pxl/cuscon/modeldecorations.h"

namespace Pxl {
namespace Cus {

// The controller is kept twice: as a guarded pointer for access, which turns null when the syncer
// ends, and as a plain address that still identifies the row then. The plain one is only compared.
OverviewModel::Entry::Entry(OverviewModel *model, DeviceSyncer *controller)
    : m_model(model)
    , m_controller(controller)
    , m_rawController(controller)
{
    struct Spec
    {
        const char *text;
        const char *icon;
    };
    // Indexed by action id, so the rows must keep the order of the action constants.
    static const Spec specs[ActionCount] = {
        {nullptr, nullptr},
        {"", "bargraph32"},
        {QT_TR_NOOP("Erase Custom Controller"), "minus32"},
        {QT_TR_NOOP("Show Detailed Status"), "linedpaper32"},
        {QT_TR_NOOP("Clone for Editing..."), ""},
        {QT_TR_NOOP("Save to file..."), "download32"},
    };
    for (int i = 0; i < ActionCount; ++i) {
        // The separator's row holds null pointers, which the code below would dereference.
        if (i == SeparatorAction)
            continue;
        const Spec &spec = specs[i];
        RowCommand &action = m_actions[size_t(i)];
        action.id = i;
        // The table only marks its texts for translation; they are translated here, once, with the
        // translators installed when the entry is made.
        action.text = *spec.text ? OverviewModel::tr(spec.text) : QString();
        action.iconName = QString::fromLatin1(spec.icon);
    }
    m_actions[ToggleAction].checkable = true;
}

DeviceSyncer *OverviewModel::Entry::controller() const
{
    return m_controller;
}

// Returns a copy with the check mark filled in at the time of asking; the stored command's own
// checked value is not kept up to date.
RowCommand OverviewModel::Entry::action(int index) const
{
    RowCommand action = m_actions.at(size_t(index));
    if (index == ToggleAction)
        action.checked = m_model->isWindowOpen(controller());
    return action;
}

OverviewModel::Entry::~Entry() = default;

OverviewModel::OverviewModel(Manager *manager, QObject *parent)
    : QAbstractTableModel(parent)
    , m_manager(manager)
{
    if (!m_manager)
        return;
    // Without a manager the constructor has already returned and the table stays empty. The
    // controllers listed below come in ascending id order, while later ones are appended as they
    // are found.
    connect(m_manager, &Manager::cusConFound, this, &OverviewModel::onCusConFound);
    // Controllers the manager found before this model was made are listed too.
    for (const QByteArray &id : m_manager->allCusConNames())
        onCusConFound(id);
}

OverviewModel::~OverviewModel() = default;

int OverviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int OverviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("Name");
        case StatusColumn:
            return tr("Status");
        case ControllerColumn:
            return tr("Controller");
        case MenuColumn:
            return tr("Menu");
        default:
            break;
        }
    }
    // When the decorations have no size to offer, the base class answers instead.
    if (role == Qt::SizeHintRole && (section == NameColumn || section == StatusColumn)) {
        const QSize size = ModelDecorations::instance().sizeHintForChars(32);
        if (size.isValid())
            return size;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Appends a row unless the controller is already listed, so announcing the same id twice does no
// harm. With 3 rows present, the new one becomes row 3.
void OverviewModel::onCusConFound(const QByteArray &id)
{
    DeviceSyncer *syncer = m_manager->syncerByName(id);
    if (!syncer || rowOf(syncer) >= 0)
        return;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(std::make_unique<Entry>(this, syncer));
    endInsertRows();
    updateActions(*m_entries.back());
    connect(syncer, &DeviceSyncer::stateChanged, this, [this, syncer](bool definitionStateChanged) {
        if (definitionStateChanged)
            onDefinitionStateChanged(syncer);
    });
    connect(syncer, &DeviceSyncer::busyStateChanged, this, [this, syncer] {
        // The row is looked up at each signal because removals shift it: after row 0 goes, the
        // former row 2 is row 1.
        const int r = rowOf(syncer);
        if (r >= 0)
            emit dataChanged(index(r, StatusColumn), index(r, StatusColumn));
    });
    // A syncer that ends without passing through Erased takes its row along.
    connect(syncer, &QObject::destroyed, this, [this, syncer] {
        const int r = rowOf(syncer);
        if (r < 0)
            return;
        beginRemoveRows(QModelIndex(), r, r);
        m_entries.erase(m_entries.begin() + r);
        endRemoveRows();
    });
}

int OverviewModel::rowOf(const DeviceSyncer *controller) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Compared by address: the guarded pointer reads null while the syncer is being destroyed.
        if (m_entries[i]->m_controller.data() == controller || m_entries[i]->m_rawController == controller)
            return int(i);
    }
    return -1;
}

// Cloning is the one command whose enabled flag follows the state. It stays possible while the
// controller is Offline, but not when it is Empty, Inconsistent or being erased, nor when the
// syncer is gone.
void OverviewModel::updateActions(Entry &entry)
{
    const DeviceSyncer *controller = entry.controller();
    const DefinitionState state = controller ? controller->definitionState() : Empty;
    const bool cloneable = state == CtlsComplete || state == Complete || state == PartiallyOffline || state == Offline;
    entry.m_actions[CloneAction].enabled = cloneable;
}

void OverviewModel::onDefinitionStateChanged(DeviceSyncer *controller)
{
    const Pxa::CusConDefinition &definition = controller->definition();
    // Logged as complete once there are as many data sources as devices involved; 2 sources for 3
    // devices give complete=false.
    qCDebug(lcCusCon).noquote() << "Defintion state changed for" << definition.labelText()
                                << ": complete=" << (definition.dataSources().size() == definition.nDevicesInvolved())
                                << ", nDevicesClaimed=" << definition.nDevicesInvolved()
                                << ", nDevicesAdded=" << definition.dataSources().size();
    const int row = rowOf(controller);
    if (row < 0)
        return;
    updateActions(*m_entries[size_t(row)]);
    if (controller->definitionState() == Erased) {
        beginRemoveRows(QModelIndex(), row, row);
        // Cut before the entry goes, so that later signals of this syncer, its destruction
        // included, no longer reach the model.
        disconnect(controller, nullptr, this, nullptr);
        m_entries.erase(m_entries.begin() + row);
        endRemoveRows();
        return;
    }
    emit dataChanged(index(row, StatusColumn), index(row, ControllerColumn));
}

// The count n picks the plural form and replaces %n inside tr(); arg() then fills %1. With 3
// devices involved and 2 online, the untranslated text reads "2 of 3 Device(s) Ready".
QString OverviewModel::statusText(const DeviceSyncer &controller) const
{
    const int n = controller.nDevicesInvolved();
    switch (controller.definitionState()) {
    case Empty:
        return tr("Empty");
    case CtlsComplete:
    case PartiallyOffline:
        return tr("%1 of %n Device(s) Ready", nullptr, n).arg(controller.onlineDeviceCount());
    case Inconsistent:
        return tr("Definition Inconsistent");
    case Complete:
        return tr("Ready (%n Device(s))", nullptr, n);
    case Offline:
        return tr("Offline");
    case BeingErased:
        return tr("Being Erased");
    case Erased:
        return tr("Deleted");
    }
    // Reached only for a value outside the listed states.
    return QString();
}

QVariant OverviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Entry &entry = *m_entries.at(size_t(index.row()));
    const DeviceSyncer *c = entry.controller();
    const int column = index.column();
    // A row can briefly outlive its syncer; it shows nothing in that time.
    if (!c)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (column == NameColumn)
            return c->displayName();
        if (column == StatusColumn)
            return statusText(*c);
        return QVariant();
    case Qt::ForegroundRole:
        if (column != StatusColumn)
            return QVariant();
        // Grouped to match statusText(): weak for controllers that cannot be used now, semi-alert
        // for partly available ones, alert for an inconsistent definition. An empty variant for
        // Complete leaves the view's normal colour.
        switch (c->definitionState()) {
        case Empty:
        case Offline:
        case BeingErased:
        case Erased:
            return ModelDecorations::instance().weakTextColour();
        case CtlsComplete:
        case PartiallyOffline:
            return ModelDecorations::instance().semiAlertTextColour();
        case Inconsistent:
            return ModelDecorations::instance().alertTextColour();
        case Complete:
            return QVariant();
        }
        return QVariant();
    case OverviewCellKindRole:
        if (column == StatusColumn)
            return QStringLiteral("connection");
        if (column == ControllerColumn)
            return QStringLiteral("button");
        if (column == MenuColumn)
            return QStringLiteral("menu");
        return QVariant();
    // The type of the answer depends on the column: a single RowCommand for the controller cell, a
    // RowCommands list for the menu cell and an empty string list elsewhere.
    case OverviewChoicesRole: {
        if (column == ControllerColumn)
            return QVariant::fromValue(entry.action(ToggleAction));
        if (column != MenuColumn)
            return QStringList();
        RowCommands menu;
        for (int action : cellActions(MenuColumn))
            menu.append(entry.action(action));
        return QVariant::fromValue(menu);
    }
    case OverviewBusyRole:
        // Answered for every column, although busyStateChanged announces only the status cell.
        return c->isBusy();
    default:
        return QVariant();
    }
}

// Rows without a live syncer are disabled throughout. The controller cell also needs CtlsComplete,
// Complete or PartiallyOffline, so an Offline controller can be cloned from the menu while its
// window button is disabled.
Qt::ItemFlags OverviewModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    if (index.column() == StatusColumn)
        f |= Qt::ItemIsEditable;
    const DeviceSyncer *c = m_entries.at(size_t(index.row()))->controller();
    bool enabled = c != nullptr;
    if (c && index.column() == ControllerColumn) {
        const DefinitionState state = c->definitionState();
        enabled = state == CtlsComplete || state == Complete || state == PartiallyOffline;
    }
    if (!enabled)
        f &= ~Qt::ItemIsEnabled;
    return f;
}

// The pointer holds until its own row is removed; adding or removing other rows does not move the
// entry.
const OverviewModel::Entry *OverviewModel::entry(int row) const
{
    return m_entries.at(size_t(row)).get();
}

// The one place that says which commands a column offers, and in which order. data() builds the
// menu from it, setData() accepts nothing outside it and windowChanged() uses it to find the cells
// to refresh.
QVector<int> OverviewModel::cellActions(int column)
{
    if (column == ControllerColumn)
        return {ToggleAction};
    if (column == MenuColumn)
        return {StatusAction, CloneAction, SaveAction, SeparatorAction, EraseAction};
    return {};
}

// Runs a command a view hands back. True means that the request was emitted, not that it was
// carried out.
bool OverviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int id = handedBackCommand(value, role);
    // The separator is part of the menu column's list, so the membership test alone would let it
    // through.
    if (!index.isValid() || index.row() >= rowCount() || id == SeparatorAction
        || !cellActions(index.column()).contains(id))
        return false;
    Entry *entry = m_entries.at(size_t(index.row())).get();
    const RowCommand &action = entry->m_actions[size_t(id)];
    // Two separate conditions: the command's own flag refuses, for instance, cloning an Empty
    // controller, while the cell's flags refuse toggling the window of an Offline one.
    if (!entry->controller() || !action.enabled || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    // The receivers may remove the row: nothing of it is used after the signal.
    switch (id) {
    case ToggleAction:
        // The window's owner tells (windowChanged) once the window follows.
        emit toggleControllerRequested(entry, !isWindowOpen(entry->controller()));
        break;
    case EraseAction:
        emit eraseRequested(entry);
        break;
    case StatusAction:
        emit showDetailedStatusRequested(entry);
        break;
    case CloneAction:
        emit editRequested(entry);
        break;
    case SaveAction:
        emit saveRequested(entry);
        break;
    default:
        return false;
    }
    return true;
}

// Compares addresses without dereferencing, so it also works for a controller that is being
// destroyed. Returns -1 when it is not listed.
int OverviewModel::rowOfController(const AbstractCusCon *controller) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->m_rawController == controller)
            return int(i);
    }
    return -1;
}

// Gives the command as it stands now, with the current window state, or nothing when the
// controller has no row.
std::optional<RowCommand> OverviewModel::action(const AbstractCusCon *controller, int index) const
{
    const int row = rowOfController(controller);
    if (row < 0)
        return std::nullopt;
    return m_entries[size_t(row)]->action(index);
}

void OverviewModel::setWindowQuery(WindowQuery query)
{
    m_windowQuery = std::move(query);
    // A new query may change the check mark in every row, so the whole column is announced: rows 0
    // to 3 when there are 4. An empty table has no last row to name and is skipped.
    if (rowCount() > 0)
        emit dataChanged(index(0, ControllerColumn), index(rowCount() - 1, ControllerColumn));
}

// Counts as closed when there is no controller or no query has been set.
bool OverviewModel::isWindowOpen(const DeviceSyncer *controller) const
{
    return controller && m_windowQuery && m_windowQuery(controller);
}

// Completes a toggle begun in setData(): the cells that offer ToggleAction are announced, and
// views then read the new check mark through the window query, which must already give the new
// answer.
void OverviewModel::windowChanged(const AbstractCusCon *controller)
{
    const int row = rowOfController(controller);
    if (row < 0)
        return;
    for (int column = 0; column < ColumnCount; ++column) {
        if (cellActions(column).contains(ToggleAction))
            emit dataChanged(this->index(row, column), this->index(row, column));
    }
}

} // namespace Cus
} // namespace Pxl
