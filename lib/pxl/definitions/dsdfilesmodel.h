#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "pxl/definitions/dsdinfo.h"

namespace Pxl {

class DevicesModel;
class ProperSpeakerLibrary;
class SpeakerLibraryModel;

// The installed speaker definitions as a table: name, revision, speaker
// systems, components, origin and an uninstall cell (the text "button" at
// the user role; every cell gives the definition id at user role + 1). A
// definition that the open scenario uses, or one shipped with the program,
// cannot be uninstalled. The generic preset library is never listed.
class DsdFilesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, RevisionColumn, SystemsColumn, ComponentsColumn, OriginColumn, UninstallColumn };
    enum { ButtonRole = Qt::UserRole, IdRole = Qt::UserRole + 1 };
    // The style's icon of a name ("user32", "factory32", "warning32").
    using IconProvider = std::function<QIcon(const QString &)>;

    // The devices model may be null (no scenario is open); without an icon
    // provider the cells have no icons.
    DsdFilesModel(SpeakerLibraryModel *libraryModel, DevicesModel *devicesModel, QObject *parent = nullptr,
                  IconProvider icons = {});

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void reload();
    // Tells the views that the uninstall cells' tool tips changed.
    void refreshUninstallColumn();
    bool isBuiltIn(int row) const;
    bool isInUse(int row) const;
    DsdInfo dsdInfo(int row) const;

private:
    QString idAt(int row) const;

    ProperSpeakerLibrary *m_library;
    QPointer<DevicesModel> m_devicesModel;
    QStringList m_headers;
    QStringList m_rows;
    IconProvider m_icons;
    QIcon m_userIcon;
    QIcon m_builtInIcon;
};

} // namespace Pxl
