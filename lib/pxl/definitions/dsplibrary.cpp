/*
 * Keeps device definitions as a table of databases opened read only, the built-in folder's first
 * and the installed folder's after them. Row-based queries end in entryAt, which maps a row to one
 * of the two lists. The model-id text ties the rest together: it finds a row, names the installed
 * file and decides whether a scenario device uses a definition. Import and uninstall share one
 * sequence: derive the target file, begin a model reset, close the databases that are in the way,
 * change the file, rescan and end the reset. Pointers handed out for installed rows do not survive
 * that sequence.
 */
#include "pxl/definitions/dsplibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QRegularExpression>
#include <QSqlRecord>

#include <stdexcept>

#include "pxa/identity/deviceidentity.h"
#include "pxl/core/devicetypes.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/dbmanager.h"
#include "pxl/db/presetcontextdbman.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/definitions/definitionfoldererror.h"
#include "pxl/definitions/definitioninstall.h"
#include "pxl/definitions/safepath.h"
#include "pxl/rules/presetequality.h"
#include "pxl/scenario/deviceobject.h"
#include "pxl/scenario/devicesmodel.h"

namespace Pxl {

const QString DspLibrary::InstalledFolderName = QStringLiteral("amp_library");

namespace {

constexpr int kDspLibraryColumns = 5;
// checkImport turns this device type away as NotStandalone, whatever the file's standalone setting
// says.
constexpr int kDspSecondGenerationType = 176;
// A settings row holding this model id counts as having none, and checkImport answers NoModelId.
constexpr int kDspNoModelId = 0xFFFF;
// The question marks are no hexadecimal digits, so isDspModelIdText refuses this text and it can
// never name an installed file.
const QString kDspUnknownModelIdText = QStringLiteral("0x??:????:????");

// A valid device_type_id stands for the whole row; null settings count as having no row.
bool dspSettingsHaveRow(const ProjectSettings *settings)
{
    return settings && settings->value(QStringLiteral("device_type_id")).isValid();
}

// Whether the file's presets differ from the installed definition's: fewer of
// them, or one of the installed ones changed. Presets appended at the end are
// no change.
bool dspPresetsChanged(const PresetListSqlModel *installed, const PresetListSqlModel *file)
{
    // A missing model counts as zero rows. With the length check below, the loop then runs only
    // when both models exist, so neither pointer is dereferenced while null.
    const int installedRows = installed ? installed->rowCount() : 0;
    const int fileRows = file ? file->rowCount() : 0;
    if (fileRows < installedRows)
        return true;
    try {
        // Compares position by position over the installed rows only. With three installed
        // presets, a file of four whose first three are equal is unchanged, a file of two is
        // changed, and swapping two different presets is a change as well.
        for (int i = 0; i < installedRows; ++i) {
            if (!presetsEqual(installed->presetAt(i), file->presetAt(i)))
                return true;
        }
    } catch (const std::out_of_range &) {
        // A row without a parsed preset cannot be shown to be unchanged.
        return true;
    }
    return false;
}

} // namespace

QString dspModelIdText(const ProjectSettings *settings)
{
    if (!dspSettingsHaveRow(settings))
        return kDspUnknownModelIdText;
    const int type = settings->deviceTypeId();
    const int model = settings->modelId();
    return Pxa::DeviceIdentity(vendorIdFromSettings(settings), type, {quint16(model)}).toString();
}

// Since only hexadecimal digits, the "x" and colons pass, a matching text cannot carry a slash or
// a dot into the file name that installedFileOf builds from it.
bool isDspModelIdText(const QString &text)
{
    // \z: a "$" would also match before a final line break.
    static const QRegularExpression form(QStringLiteral("\\A0x[0-9a-fA-F]{2}:[0-9a-fA-F]{4}:[0-9a-fA-F]{4}\\z"));
    return form.match(text).hasMatch();
}

DspLibrary::DspLibrary(DCRUniversal *registry, const QDir &dataFolder, const QDir &builtInFolder, QObject *parent)
    : QAbstractTableModel(parent), m_registry(registry), m_builtInFolder(builtInFolder), m_installedFolder(dataFolder)
{
    // A failed cd leaves the QDir at the data folder, so mkpath below still creates the subfolder
    // relative to it. Once this block is passed, m_installedFolder is amp_library itself, which
    // both installedFileOf and rescanInstalled rely on.
    if (!m_installedFolder.cd(InstalledFolderName)) {
        qCDebug(lcDefinitions).noquote() << "Creating amp_library dir...";
        if (!m_installedFolder.mkpath(InstalledFolderName) || !m_installedFolder.cd(InstalledFolderName)) {
            const QString message = QStringLiteral("Failed to create amp_library directory.");
            qCCritical(lcDefinitions).noquote() << message << dataFolder.absoluteFilePath(InstalledFolderName);
            throw DefinitionFolderError(message);
        }
    }
    scanBuiltIns();
    rescanInstalled();
}

DspLibrary::~DspLibrary() = default;

// Appends the file's database to the list only after every check has passed. A refused file is
// logged and skipped, so one bad file does not stop a scan, and the caller gets no notice of it.
void DspLibrary::addDefinition(const QString &path, Entries &into) const
{
    std::unique_ptr<DbManager> db = DbManager::openReadOnly(m_registry, path);
    if (!db || db->fileState() != 0) {
        qCWarning(lcDefinitions).noquote() << "Can't add" << path << ": state =" << (db ? db->fileState() : 4);
        return;
    }
    // The built-in folder is also the demo folder: a designer project there
    // carries no signature at all and is no definition.
    if (&into == &m_builtIns
        && !db->database().record(QStringLiteral("project_settings")).contains(QStringLiteral("ddd_signature"))) {
        qCDebug(lcDefinitions).noquote() << "Not a DSP definition, not listed:" << path;
        return;
    }
    // A file dropped into the folder by hand is never used unchecked.
    if (!db->isSignatureValid()) {
        qCWarning(lcDefinitions).noquote() << "Skipping DSP definition with invalid signature:" << path;
        return;
    }
    // 255 is what the settings yield when there is no vendor id.
    if (vendorIdFromSettings(db->projectSettings()) == 255) {
        qCDebug(lcDefinitions).noquote() << "Skipping DSP definition without vendor:" << path;
        return;
    }
    into.push_back(std::move(db));
}

// A missing built-in folder is no error; it leaves the table without built-in rows.
void DspLibrary::scanBuiltIns()
{
    m_builtIns.clear();
    if (!m_builtInFolder.exists())
        return;
    // Sorting by name keeps the row order the same from scan to scan as long as the files are the
    // same.
    const QFileInfoList files =
        m_builtInFolder.entryInfoList({QStringLiteral("*.zorp"), QStringLiteral("*.ddd")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        addDefinition(file.absoluteFilePath(), m_builtIns);
}

// Sends no model signals itself. Import and uninstall wrap it in a model reset, and the
// constructor runs it before a view can be attached.
void DspLibrary::rescanInstalled()
{
    // Closes the installed databases before leftover files are removed and the folder is read
    // again.
    m_installed.clear();
    removeStaleInstallFiles(m_installedFolder);
    // Each question mark matches one character, so this finds names such as 0x12_00b0_0001, the
    // form installedFileOf produces. Files with other names in the folder are ignored.
    const QFileInfoList files =
        m_installedFolder.entryInfoList({QStringLiteral("0x??_????_????")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files)
        addDefinition(file.absoluteFilePath(), m_installed);
}

int DspLibrary::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    if (parent.isValid())
        return 0;
    return int(m_builtIns.size() + m_installed.size());
}

int DspLibrary::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return kDspLibraryColumns;
}

QVariant DspLibrary::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return tr("Model Name");
    case ModelIdColumn:
        return tr("Model Id");
    case RevisionColumn:
        return tr("Rev.");
    case PresetsColumn:
        return tr("Presets");
    case UninstallColumn:
        return tr("Uninstall");
    default:
        return QVariant();
    }
}

QVariant DspLibrary::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || !entryAt(row))
        return QVariant();
    const int column = index.column();
    // Answered before the column is looked at, so every cell of a row yields its model id under
    // this role.
    if (role == ModelIdRole)
        return modelIdText(row);
    if (role == Qt::DisplayRole) {
        switch (column) {
        case NameColumn:
            return modelName(row);
        case ModelIdColumn:
            return modelIdText(row);
        case RevisionColumn:
            return projectSettings(row) ? projectSettings(row)->revision() : 0;
        case PresetsColumn: {
            QStringList names;
            if (const PresetListSqlModel *presets = presetListModel(row)) {
                for (int i = 0; i < presets->rowCount(); ++i)
                    names << presets->presetName(i);
            }
            return names.join(QStringLiteral(", "));
        }
        default:
            return QVariant();
        }
    }
    if (role == Qt::ToolTipRole && column == UninstallColumn) {
        if (isBuiltInRow(row))
            return tr("DSP Definition belongs to this software packet and cannot be uninstalled");
        return canUninstall(row) ? tr("Click to uninstall") : tr("DSP Definition is currently in use");
    }
    if (role == Qt::FontRole && column == NameColumn) {
        QFont font;
        font.setWeight(75);
        font.setPointSize(14);
        return font;
    }
    // Built-in and used rows get the button too; flags() is what disables it for them.
    if (role == ButtonRole && column == UninstallColumn)
        return QStringLiteral("button");
    return QVariant();
}

Qt::ItemFlags DspLibrary::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == UninstallColumn && !canUninstall(index.row()))
        result &= ~Qt::ItemIsEnabled;
    return result;
}

// With three built-in and two installed definitions, row 2 is the last built-in one, row 3 is
// m_installed[0] and row 5 gives null. The list keeps ownership, so the pointer is valid only
// until that list is next cleared.
DbManager *DspLibrary::entryAt(int row) const
{
    if (row < 0)
        return nullptr;
    const size_t r = size_t(row);
    if (r < m_builtIns.size())
        return m_builtIns[r].get();
    // The subtraction cannot wrap, because r is at least the number of built-in entries here.
    if (r - m_builtIns.size() < m_installed.size())
        return m_installed[r - m_builtIns.size()].get();
    return nullptr;
}

ProjectSettings *DspLibrary::projectSettings(int row) const
{
    const DbManager *db = entryAt(row);
    return db ? db->projectSettings() : nullptr;
}

PresetListSqlModel *DspLibrary::presetListModel(int row) const
{
    const DbManager *db = entryAt(row);
    return db ? db->presetModel() : nullptr;
}

// Distinguishes two gaps: a row outside the table gives an empty string, an entry without a
// settings row gives the text with question marks.
QString DspLibrary::modelIdText(int row) const
{
    return entryAt(row) ? dspModelIdText(projectSettings(row)) : QString();
}

QString DspLibrary::modelName(int row) const
{
    const ProjectSettings *settings = projectSettings(row);
    const QString name = settings ? settings->modelName() : QString();
    if (!name.isEmpty())
        return name;
    // Without a stored name the device type's text from the string table stands in, looked up
    // under 0 when there is no settings row.
    return stringTableText(dspSettingsHaveRow(settings) ? settings->deviceTypeId() : 0);
}

// The first match wins, so a built-in definition hides an installed one of the same model. The -1
// for no match can go straight into entryAt, which answers it with null.
int DspLibrary::indexOf(const QString &modelIdText) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (this->modelIdText(row) == modelIdText)
            return row;
    }
    return -1;
}

bool DspLibrary::contains(const Pxa::DeviceIdentity &identity) const
{
    return indexOf(identity.toString()) >= 0;
}

bool DspLibrary::canUninstall(int row) const
{
    if (!entryAt(row) || isBuiltInRow(row))
        return false;
    // The QPointer turns null when the devices model is destroyed, which frees the installed rows
    // for removal again.
    if (!m_devices)
        return true;
    const QString text = modelIdText(row);
    for (int i = 0; i < m_devices->rowCount(); ++i) {
        DeviceObject *device = m_devices->deviceObjectAt(i);
        if (device && device->modelIdString() == text)
            return false;
    }
    return true;
}

// Each check returns early with its own state, so the order decides which problem is reported when
// a file has several. Until a later state is set, the result stays Unreadable.
DspLibrary::ImportCheck DspLibrary::checkImport(const QString &path) const
{
    ImportCheck check;
    const std::unique_ptr<DbManager> db = DbManager::openReadOnly(m_registry, path);
    // Its presets come from outside as a preset file does: one that its
    // description refuses (or that does not read at all) leaves it unreadable.
    check.refusedPreset = db ? db->firstRefusedPreset() : QString();
    if (!db || db->fileState() != 0 || !check.refusedPreset.isEmpty())
        return check;
    if (!db->isSignatureValid()) {
        check.state = SignatureInvalid;
        return check;
    }
    const ProjectSettings *settings = db->projectSettings();
    if (!dspSettingsHaveRow(settings) || settings->modelId() == kDspNoModelId) {
        check.state = NoModelId;
        return check;
    }
    if (settings->deviceTypeId() == kDspSecondGenerationType || !settings->isStandalone()) {
        check.state = NotStandalone;
        return check;
    }
    // From here on the result carries the model id; the states returned earlier leave it empty.
    check.modelIdText = dspModelIdText(settings);
    if (vendorIdFromSettings(settings) == 255) {
        check.state = Incompatible;
        return check;
    }
    const int row = indexOf(check.modelIdText);
    if (row < 0) {
        check.state = New;
        return check;
    }
    // Returned before any comparison, so a file for a built-in model gets neither a revision
    // verdict nor a presetsChanged value.
    if (isBuiltInRow(row)) {
        check.state = BuiltIn;
        return check;
    }
    check.presetsChanged = dspPresetsChanged(presetListModel(row), db->presetModel());
    // The row matched a text made from a settings row, which differs from the question-mark text
    // of missing settings, so this pointer is not null.
    const int installedRevision = projectSettings(row)->revision();
    const int fileRevision = settings->revision();
    // With revision 3 installed, a file of revision 5 is NewerRevision, 3 is SameRevision and 2 is
    // OlderRevision.
    check.state = fileRevision > installedRevision ? NewerRevision
        : fileRevision == installedRevision        ? SameRevision
                                                   : OlderRevision;
    return check;
}

QString DspLibrary::installedFileOf(const QString &modelIdText) const
{
    if (!isDspModelIdText(modelIdText)) {
        qCWarning(lcDefinitions).noquote() << "Refusing model id text" << modelIdText;
        return QString();
    }
    // 0x12:00b0:0001 becomes 0x12_00b0_0001, which the pattern in rescanInstalled finds again.
    QString name = modelIdText;
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    const QString target = m_installedFolder.absoluteFilePath(name);
    // A second barrier after the form check: the empty result makes import and uninstall stop
    // before they touch the model or a file.
    if (!isPathInsideFolder(m_installedFolder.absolutePath(), target)) {
        qCWarning(lcDefinitions).noquote() << "Refusing" << target << ": it leads out of"
                                           << m_installedFolder.absolutePath();
        return QString();
    }
    return target;
}

bool DspLibrary::importDefinition(const QString &sourcePath, const QString &modelIdText)
{
    const QString target = installedFileOf(modelIdText);
    if (target.isEmpty())
        return false;
    qCDebug(lcDefinitions).noquote() << "Importing" << sourcePath << "(modelId=" << modelIdText << ")...";
    // The reset has to begin before m_installed is cleared, since views must not ask for rows that
    // are vanishing.
    beginResetModel();
    if (QFileInfo::exists(target)) {
        qCDebug(lcDefinitions).noquote() << "Removing old version...";
        // No database may hold the file open while it is replaced.
        m_installed.clear();
    }
    // The copy itself is checked: what is renamed into place is what passed.
    const auto acceptCopy = [this, &sourcePath, &modelIdText](const QString &copy) {
        // When a file is being replaced, m_installed is already empty here, so its successor is
        // seen as New rather than by revision. Built-in entries are still loaded, so a built-in
        // model is refused here as well.
        const ImportCheck check = checkImport(copy);
        const bool installable = check.state == New || check.state == NewerRevision
            || check.state == OlderRevision || check.state == SameRevision;
        // The requested text has already fixed the target name. Without this comparison a
        // definition of another model could be stored under that name.
        if (installable && check.modelIdText == modelIdText)
            return true;
        qCWarning(lcDefinitions).noquote() << "Refusing to install" << sourcePath << ": state" << int(check.state)
                                           << ", model id" << check.modelIdText << "where" << modelIdText
                                           << "was asked for";
        return false;
    };
    const bool ok = installFileCopy(sourcePath, target, acceptCopy);
    qCDebug(lcDefinitions).noquote() << "copy to:" << target << "success:" << (ok ? "true" : "false");
    // Runs after a failed copy too, because the databases closed above must be opened again for
    // the table to show them.
    rescanInstalled();
    endResetModel();
    return ok;
}

// Does not ask canUninstall; whether a scenario device uses the definition is a separate question
// that belongs before this call.
bool DspLibrary::uninstall(const QString &modelIdText)
{
    const QString target = installedFileOf(modelIdText);
    if (target.isEmpty())
        return false;
    beginResetModel();
    // Closes the databases first, as some platforms, Windows among them, do not delete a file that
    // is held open.
    m_installed.clear();
    const bool ok = QFile::remove(target);
    if (!ok)
        qCWarning(lcDefinitions).noquote() << "Uninstall" << modelIdText << ": remove failed";
    // Also restores the rows when the removal failed, since the list was emptied beforehand.
    rescanInstalled();
    endResetModel();
    return ok;
}

// Passes the state on as a plain int, so its values are those of ImportState.
ScenarioDspLibrary::FileCheck DspLibrary::checkDefinitionFile(const QString &path)
{
    const ImportCheck check = checkImport(path);
    FileCheck file;
    file.state = int(check.state);
    file.modelIdString = check.modelIdText;
    file.differs = check.presetsChanged;
    file.refusedPreset = check.refusedPreset;
    return file;
}

DevicesModel *DspLibrary::devicesModel() const
{
    return m_devices.data();
}

void DspLibrary::setDevicesModel(DevicesModel *devices)
{
    m_devices = devices;
    // The uninstall column follows the scenario's use of the definitions.
    if (rowCount() > 0)
        emit dataChanged(index(0, UninstallColumn), index(rowCount() - 1, UninstallColumn));
}

} // namespace Pxl
