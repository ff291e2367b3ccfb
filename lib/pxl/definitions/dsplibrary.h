#pragma once

#include <QAbstractTableModel>
#include <QDir>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "pxl/scenario/scenariodsplibrary.h"

namespace Pxa {
class DeviceIdentity;
}

namespace Pxl {

class DCRUniversal;
class DbManager;
class DevicesModel;
class PresetListSqlModel;
class ProjectSettings;

// The model-id text of a definition's settings: "0x%1:%2:%3" of its vendor id
// (255 without one), device type id and model id; "0x??:????:????" without a
// settings row.
QString dspModelIdText(const ProjectSettings *settings);
// Whether the text has the form of a model-id text with hexadecimal digits
// (0x??:????:????), the only texts that name installed files.
bool isDspModelIdText(const QString &text);

// The device definitions (DDD) the program knows: the built-in ones (project
// and definition files of a folder beside the program) followed by the ones
// the user installed in "amp_library" of the per-user data folder, each open
// read only. Only definitions whose signature verifies and that carry a
// vendor are listed. A table model of five columns for the definition
// manager.
class DspLibrary : public QAbstractTableModel, public ScenarioDspLibrary
{
    Q_OBJECT
public:
    enum ImportState {
        Unreadable = 0,
        SignatureInvalid = 1,
        NoModelId = 2,
        Incompatible = 3,
        BuiltIn = 4,
        NotStandalone = 5,
        New = 6,
        NewerRevision = 7,
        OlderRevision = 8,
        SameRevision = 9,
    };
    Q_ENUM(ImportState)

    struct ImportCheck
    {
        ImportState state = Unreadable;
        QString modelIdText;
        bool presetsChanged = false;
        // An unreadable file's first preset that its description refuses, as
        // PresetListSqlModel::firstRefusedRow names it.
        QString refusedPreset;
    };

    enum Column { NameColumn = 0, ModelIdColumn = 1, RevisionColumn = 2, PresetsColumn = 3, UninstallColumn = 4 };
    enum { ButtonRole = Qt::UserRole, ModelIdRole = Qt::UserRole + 1 };

    static const QString InstalledFolderName;

    // Enters (or makes) "amp_library" in the data folder; throws
    // DefinitionFolderError when it cannot be made. Then scans both folders.
    DspLibrary(DCRUniversal *registry, const QDir &dataFolder, const QDir &builtInFolder, QObject *parent = nullptr);
    ~DspLibrary() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row's definition; null outside the rows.
    DbManager *entryAt(int row) const;
    ProjectSettings *projectSettings(int row) const;
    PresetListSqlModel *presetListModel(int row) const;
    QString modelIdText(int row) const;
    QString modelName(int row) const;
    int builtInCount() const { return int(m_builtIns.size()); }
    bool isBuiltInRow(int row) const { return row >= 0 && row < builtInCount(); }

    int indexOf(const QString &modelIdText) const;
    bool contains(const Pxa::DeviceIdentity &identity) const;
    // Built-in rows never; an installed row unless a device of the loaded
    // scenario uses its model. Without a loaded scenario nothing is in use.
    bool canUninstall(int row) const;

    // What installing the file would do; installs nothing.
    ImportCheck checkImport(const QString &path) const;
    // Installs the file as the definition of the model-id text, replacing an
    // installed one without ever losing it. True when the new file is in
    // place.
    bool importDefinition(const QString &sourcePath, const QString &modelIdText);
    bool uninstall(const QString &modelIdText);

    void scanBuiltIns();
    void rescanInstalled();

    const QDir &installedFolder() const { return m_installedFolder; }
    const QDir &builtInFolder() const { return m_builtInFolder; }
    DevicesModel *devicesModel() const;

    // What the scenario needs of the library.
    FileCheck checkDefinitionFile(const QString &path) override;
    void setDevicesModel(DevicesModel *devices) override;
    DbManager *definition(const QString &modelIdText) const override { return entryAt(indexOf(modelIdText)); }

private:
    using Entries = std::vector<std::unique_ptr<DbManager>>;
    void addDefinition(const QString &path, Entries &into) const;
    // The installed file of a model-id text, or empty when the text may not
    // name one.
    QString installedFileOf(const QString &modelIdText) const;

    DCRUniversal *m_registry;
    QPointer<DevicesModel> m_devices;
    QDir m_builtInFolder;
    QDir m_installedFolder;
    Entries m_builtIns;
    Entries m_installed;
};

} // namespace Pxl
