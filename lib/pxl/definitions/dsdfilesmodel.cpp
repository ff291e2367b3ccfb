/*
 * Presents speaker definitions as a read-only table. Per row only the definition id is kept, in
 * m_rows; cell contents are looked up in the library by that id whenever a view asks. A reset of
 * the library model rebuilds the ids, while changes of the devices model only refresh the
 * uninstall column, the one column that depends on use. isBuiltIn and isInUse decide both the
 * flags and the tool tip of the uninstall cell.
 */
#include "pxl/definitions/dsdfilesmodel.h"

#include <QFont>

#include <algorithm>

#include "pxl/definitions/properspeakerlibrary.h"
#include "pxl/definitions/speakerlibrarymodel.h"
#include "pxl/scenario/devicesmodel.h"

namespace Pxl {

DsdFilesModel::DsdFilesModel(SpeakerLibraryModel *libraryModel, DevicesModel *devicesModel, QObject *parent,
                             IconProvider icons)
    : QAbstractTableModel(parent)
    , m_library(libraryModel ? libraryModel->library() : nullptr)
    , m_devicesModel(devicesModel)
    , m_headers{tr("%1 Name").arg(QStringLiteral("hysd").toUpper()),
                tr("Rev."),
                tr("Systems"),
                tr("Components"),
                tr("Origin"),
                tr("Uninstall")}
    , m_icons(std::move(icons))
{
    // The two origin icons are fetched once and kept; the warning icon is fetched on demand in
    // data.
    if (m_icons) {
        m_userIcon = m_icons(QStringLiteral("user32"));
        m_builtInIcon = m_icons(QStringLiteral("factory32"));
    }
    // Rows that come or go in the devices model can change the result of isInUse, though the list
    // of definitions stays the same.
    if (devicesModel) {
        connect(devicesModel, &QAbstractItemModel::rowsInserted, this, &DsdFilesModel::refreshUninstallColumn);
        connect(devicesModel, &QAbstractItemModel::rowsRemoved, this, &DsdFilesModel::refreshUninstallColumn);
        connect(devicesModel, &QAbstractItemModel::modelReset, this, &DsdFilesModel::refreshUninstallColumn);
    }
    if (libraryModel)
        connect(libraryModel, &QAbstractItemModel::modelReset, this, &DsdFilesModel::reload);
    reload();
}

int DsdFilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int DsdFilesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant DsdFilesModel::data(const QModelIndex &index, int role) const
{
    // Only the upper bounds need a test, since a valid QModelIndex has no negative row or column.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size())
        return QVariant();
    const int row = index.row();
    // Answered ahead of the column switch, so that the id can be had from a cell of any column.
    if (role == IdRole)
        return m_rows.at(row);
    switch (index.column()) {
    case NameColumn: {
        if (role == Qt::DisplayRole)
            return dsdInfo(row).displayName();
        if (role == Qt::FontRole) {
            QFont font;
            font.setWeight(75);
            font.setPointSize(14);
            return font;
        }
        if (role == Qt::DecorationRole && !dsdInfo(row).complete && m_icons)
            return m_icons(QStringLiteral("warning32"));
        return QVariant();
    }
    case RevisionColumn:
        return role == Qt::DisplayRole ? QVariant(dsdInfo(row).version) : QVariant();
    case SystemsColumn: {
        if (role != Qt::DisplayRole)
            return QVariant();
        const DsdInfo info = dsdInfo(row);
        return info.speakerSystemNames(info.speakerSystemIds).join(QStringLiteral(", "));
    }
    case ComponentsColumn: {
        if (role != Qt::DisplayRole)
            return QVariant();
        const DsdInfo info = dsdInfo(row);
        // A component that cannot be resolved has an empty name but keeps its place: three ids
        // with the middle one unknown read "A, , C".
        return info.componentNames(info.componentIds).join(QStringLiteral(", "));
    }
    case OriginColumn: {
        const bool builtIn = isBuiltIn(row);
        if (role == Qt::DisplayRole)
            return builtIn ? tr("App") : tr("User");
        if (role == Qt::DecorationRole && m_icons)
            return builtIn ? m_builtInIcon : m_userIcon;
        if (role == Qt::ToolTipRole)
            return builtIn ? tr("Speaker Definition belongs to application package")
                           : tr("Speaker Definition has been installed by user");
        return QVariant();
    }
    case UninstallColumn:
        if (role == ButtonRole)
            return QStringLiteral("button");
        if (role == Qt::ToolTipRole) {
            // Origin is tested before use, so a shipped definition that is also in use shows the
            // package text.
            if (isBuiltIn(row))
                return tr("Speaker Definition belongs to application package");
            if (isInUse(row))
                return tr("Speaker Definition is currently in use");
            return tr("Click to uninstall");
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DsdFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

Qt::ItemFlags DsdFilesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without flags the cell is disabled. The other valid cells are enabled but neither selectable
    // nor editable.
    if (index.column() == UninstallColumn && (isBuiltIn(index.row()) || isInUse(index.row())))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

void DsdFilesModel::reload()
{
    beginResetModel();
    m_rows = m_library ? m_library->entries().keys() : QStringList();
    m_rows.removeAll(ProperSpeakerLibrary::GenericPresetLibId);
    // The order is that of the ids, not of the display names in the first column.
    std::sort(m_rows.begin(), m_rows.end());
    endResetModel();
}

void DsdFilesModel::refreshUninstallColumn()
{
    // With no rows the last row would be -1, and the range would end in an invalid index.
    if (m_rows.isEmpty())
        return;
    emit dataChanged(index(0, UninstallColumn), index(m_rows.size() - 1, UninstallColumn), {Qt::ToolTipRole});
}

// A row out of range gives an empty id, which dsdInfo turns into a default DsdInfo, so callers
// need no range test of their own.
QString DsdFilesModel::idAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QString();
}

bool DsdFilesModel::isBuiltIn(int row) const
{
    return m_library && m_library->isBuiltIn(idAt(row));
}

// Looks for the definition itself first, then for each speaker system and each component it
// declares, and stops at the first match. Without a devices model nothing counts as in use.
bool DsdFilesModel::isInUse(int row) const
{
    if (!m_devicesModel)
        return false;
    const DsdInfo info = dsdInfo(row);
    if (info.dsdId.isEmpty())
        return false;
    if (m_devicesModel->usesDsd(info.dsdId))
        return true;
    for (const QString &system : info.speakerSystemIds) {
        if (m_devicesModel->usesSystemType(system))
            return true;
    }
    for (const QString &component : info.componentIds) {
        if (m_devicesModel->usesComponentType(component))
            return true;
    }
    return false;
}

DsdInfo DsdFilesModel::dsdInfo(int row) const
{
    const QString id = idAt(row);
    if (id.isEmpty() || !m_library)
        return DsdInfo();
    return m_library->entry(id).info;
}

} // namespace Pxl
