#include "pxl/db/presetlistsqlmodel.h"

#include <QBuffer>
#include <QColor>
#include <QIcon>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>
#include <memory>
#include <stdexcept>

#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxa/tree/treeutils.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/storedpresetxml.h"
#include "pxl/dspresources/presetresourceusage.h"
#include "pxl/rules/presetrepair.h"

namespace Pxl {

namespace {

std::unique_ptr<Pxa::DPreset> parseStoredPreset(const QByteArray &stored, const Pxa::DeviceConfigRepo *repository)
{
    QByteArray xml = decodeStoredPresetXml(stored);
    if (xml.isEmpty())
        return nullptr;
    QBuffer buffer(&xml);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    try {
        return std::unique_ptr<Pxa::DPreset>(Pxa::readPresetXml(&buffer, repository));
    } catch (const std::exception &e) {
        qCWarning(lcDb).noquote() << "Stored preset does not read:" << e.what();
        return nullptr;
    }
}

} // namespace

PresetListSqlModel::PresetListSqlModel(const QString &table, const Pxa::DeviceConfigRepo *repository,
                                       const QSharedPointer<Pxa::PresetContext> &context, QObject *parent,
                                       const QSqlDatabase &database)
    : QSqlTableModel(parent, database)
    , m_repository(repository)
    , m_context(context)
{
    setTable(table);
    detectPosColumn();
}

PresetListSqlModel::~PresetListSqlModel() = default;

void PresetListSqlModel::resetTable()
{
    setTable(tableName());
    detectPosColumn();
}

void PresetListSqlModel::detectPosColumn()
{
    // The table name comes from the program, never from a file; it is quoted
    // all the same so that any name stays one identifier.
    QSqlQuery query(database());
    m_hasPosColumn = false;
    const QString quoted = database().driver()->escapeIdentifier(tableName(), QSqlDriver::TableName);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1);").arg(quoted)))
        return;
    const int nameColumn = query.record().indexOf(QStringLiteral("name"));
    while (query.next()) {
        if (query.value(nameColumn).toString() == QLatin1String("pos")) {
            m_hasPosColumn = true;
            return;
        }
    }
}

QString PresetListSqlModel::orderByClause() const
{
    return m_hasPosColumn ? QStringLiteral("ORDER BY pos") : QStringLiteral("ORDER BY id");
}

bool PresetListSqlModel::select()
{
    // One reset for the views: the table's own reset nests inside this one.
    beginResetModel();
    m_resourceFailures.clear();
    m_presets.clear();
    if (!QSqlTableModel::select()) {
        endResetModel();
        return false;
    }
    // SQLite reports no result size: fetch every row before parsing them all.
    while (canFetchMore())
        fetchMore();
    const int count = rowCount();
    m_presets.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        const QSqlRecord rec = record(row);
        std::unique_ptr<Pxa::DPreset> preset = parseStoredPreset(rec.value(QStringLiteral("xml")).toByteArray(),
                                                                 m_repository);
        if (preset)
            preset->setContext(m_context);
        else
            qCCritical(lcDb) << "Failed to parse preset at row" << row;
        m_presets.push_back(std::move(preset));
    }
    refreshAllValidity();
    endResetModel();
    return true;
}

int PresetListSqlModel::rowCount(const QModelIndex &parent) const
{
    return QSqlTableModel::rowCount(parent);
}

QVariant PresetListSqlModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && role == Qt::DecorationRole) {
        if (!m_findings.value(idAt(index.row())).isEmpty())
            return QIcon(QStringLiteral("://resources/warning_16x14.png"));
    }
    if (index.isValid() && role == Qt::ForegroundRole && rowState(index.row()) != RowValid)
        return QColor(Qt::red);
    return QSqlTableModel::data(index, role);
}

Pxa::DPreset *PresetListSqlModel::presetAt(int row) const
{
    if (row < 0 || size_t(row) >= m_presets.size())
        throw std::out_of_range("preset row out of range");
    return m_presets[size_t(row)].get();
}

Pxa::DPreset *PresetListSqlModel::presetAt(int row)
{
    return static_cast<const PresetListSqlModel *>(this)->presetAt(row);
}

std::unique_ptr<Pxa::DPreset> PresetListSqlModel::presetCopyAt(int row, bool withName) const
{
    const Pxa::DPreset *preset = presetAt(row);
    if (!preset)
        throw std::out_of_range("preset row holds no readable preset");
    std::unique_ptr<Pxa::DPreset> copy(preset->clone());
    if (withName)
        copy->setValue(Pxa::TIAddr{QStringLiteral("device"), QStringLiteral("name")}, presetName(row));
    return copy;
}

std::unique_ptr<Pxa::DPreset> PresetListSqlModel::presetCopyOfId(int id, bool withName) const
{
    const int row = rowOfId(id);
    if (row < 0)
        throw std::out_of_range("no preset of this id");
    return presetCopyAt(row, withName);
}

int PresetListSqlModel::idAt(int row) const
{
    return QSqlTableModel::data(index(row, 0)).toInt();
}

QString PresetListSqlModel::presetName(int row) const
{
    return QSqlTableModel::data(index(row, 1)).toString();
}

int PresetListSqlModel::rowOfId(int id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (idAt(row) == id)
            return row;
    }
    return -1;
}

QByteArray PresetListSqlModel::xmlAt(int row) const
{
    return decodeStoredPresetXml(record(row).value(QStringLiteral("xml")).toByteArray());
}

QString PresetListSqlModel::refusalOfRow(int row) const
{
    QByteArray xml = xmlAt(row);
    QBuffer buffer(&xml);
    QString refused;
    std::unique_ptr<Pxa::DPreset> preset;
    try {
        preset.reset(Pxa::readOutsidePresetXml(&buffer, m_repository, &refused));
    } catch (const std::exception &e) {
        qCWarning(lcDb).noquote() << "Preset of row" << row << "does not read:" << e.what();
    }
    if (!refused.isEmpty())
        return refused;
    if (!preset)
        return tr("it could not be read");
    // The row's name is the preset's name on a device.
    const Pxa::TIAddr nameAddress{"device", "name"};
    if (preset->exists(nameAddress)) {
        const QString why = Pxa::refusalOfValue(*preset->item(nameAddress)->description(), presetName(row));
        if (!why.isEmpty())
            return QStringLiteral("/device/name[0]: ") + why;
    }
    return QString();
}

QString PresetListSqlModel::firstRefusedRow() const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QString why = refusalOfRow(row);
        if (!why.isEmpty())
            return QStringLiteral("preset %1: %2").arg(Pxa::XmlPresetReader::shownText(presetName(row)), why);
    }
    return QString();
}

QList<Pxa::ItemGroup> PresetListSqlModel::findingsOf(int id) const
{
    return m_findings.value(id);
}

int PresetListSqlModel::rowState(int row) const
{
    const int id = idAt(row);
    if (m_parseFailures.contains(id))
        return RowParseFailure;
    if (m_resourceFailures.contains(id))
        return RowResourceFailure;
    return RowValid;
}

bool PresetListSqlModel::allRowsValid() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (rowState(row) != RowValid)
            return false;
    }
    return true;
}

bool PresetListSqlModel::noParseFailures() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (m_parseFailures.contains(idAt(row)))
            return false;
    }
    return true;
}

bool PresetListSqlModel::refreshValidity(Pxa::DPreset *preset, int row)
{
    const int id = idAt(row);
    bool parseChanged = false;
    bool resourceChanged = false;
    bool findingsChanged = false;
    if (preset) {
        parseChanged = m_parseFailures.remove(id);
        const PresetResourceUsage usage(preset, this, row);
        if (usage.fits()) {
            resourceChanged = m_resourceFailures.remove(id);
        } else {
            resourceChanged = !m_resourceFailures.contains(id);
            m_resourceFailures.insert(id);
        }
        QList<Pxa::ItemGroup> findings = preset->itemGroups();
        findingsChanged = !findings.isEmpty() || !m_findings.value(id).isEmpty();
        if (findings.isEmpty())
            m_findings.remove(id);
        else
            m_findings.insert(id, findings);
    } else {
        parseChanged = !m_parseFailures.contains(id);
        m_parseFailures.insert(id);
    }
    if (!parseChanged && !resourceChanged && !findingsChanged)
        return false;
    const QModelIndex name = index(row, 1);
    emit dataChanged(name, name, {});
    return parseChanged || resourceChanged;
}

void PresetListSqlModel::refreshAllValidity()
{
    for (size_t row = 0; row < m_presets.size(); ++row)
        refreshValidity(m_presets[row].get(), int(row));
}

void PresetListSqlModel::appendEmptyRow()
{
    insertRow(rowCount());
    m_pendingRow = true;
}

void PresetListSqlModel::clearPendingRow()
{
    m_pendingRow = false;
}

bool PresetListSqlModel::addPreset(const QString &name, const Pxa::DPreset &preset)
{
    std::unique_ptr<Pxa::DPreset> copy(preset.clone());
    copy->setContext(m_context);
    m_presets.push_back(std::move(copy));

    QSqlQuery query(database());
    int position = 0;
    if (query.exec(QStringLiteral("SELECT MAX(pos)+1 FROM %1;").arg(tableName())) && query.next())
        position = query.value(0).toInt();
    else
        qCCritical(lcDb) << "Failed to determine position for inserted preset.";

    QSqlRecord rec = record();
    rec.setValue(QStringLiteral("name"), name);
    rec.setValue(QStringLiteral("xml"), encodeStoredPresetXml(preset));
    if (m_hasPosColumn)
        rec.setValue(QStringLiteral("pos"), position);
    rec.setGenerated(QStringLiteral("id"), false);
    m_pendingRow = false;
    if (!setRecord(rowCount() - 1, rec))
        return false;
    return submitAll();
}

bool PresetListSqlModel::writePresetXml(int row, const Pxa::DPreset &preset)
{
    QSqlRecord rec = record(row);
    rec.setValue(QStringLiteral("xml"), encodeStoredPresetXml(preset));
    rec.setGenerated(QStringLiteral("xml"), true);
    return setRecord(row, rec);
}

bool PresetListSqlModel::replacePreset(int row, const Pxa::DPreset &preset)
{
    if (row < 0 || size_t(row) >= m_presets.size())
        throw std::out_of_range("preset row out of range");
    // The given preset may be the row's own one, which the copy replaces:
    // everything after this line works on the copy.
    std::unique_ptr<Pxa::DPreset> copy(preset.clone());
    copy->setContext(m_context);
    m_presets[size_t(row)] = std::move(copy);
    Pxa::DPreset *stored = m_presets[size_t(row)].get();
    refreshValidity(stored, row);
    return writePresetXml(row, *stored);
}

bool PresetListSqlModel::setName(int row, const QString &name)
{
    QSqlRecord rec = record(row);
    rec.setValue(QStringLiteral("name"), name);
    return setRecord(row, rec);
}

bool PresetListSqlModel::swapPositions(int rowA, int rowB)
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        qCWarning(lcDb).noquote() << "Failed to swap presets:" << db.lastError().text();
        return false;
    }
    const QVariant posA = record(rowA).value(3);
    const QVariant posB = record(rowB).value(3);
    const int idA = idAt(rowA);
    const int idB = idAt(rowB);
    QSqlQuery query(db);
    const QString statement = QStringLiteral("UPDATE %1 SET pos=? WHERE ID=?;").arg(tableName());
    query.prepare(statement);
    query.addBindValue(posB);
    query.addBindValue(idA);
    bool ok = query.exec();
    query.prepare(statement);
    query.addBindValue(posA);
    query.addBindValue(idB);
    ok = query.exec() && ok;
    if (ok && db.commit())
        return true;
    qCWarning(lcDb).noquote() << "Failed to swap presets:" << (ok ? db.lastError().text() : query.lastError().text());
    db.rollback();
    return false;
}

QMultiMap<int, Pxa::ItemGroup> PresetListSqlModel::repairAll(QMap<int, QStringList> *changes,
                                                             QMap<int, QString> *failures)
{
    QMultiMap<int, Pxa::ItemGroup> fixed;
    for (int row = 0; row < rowCount() && size_t(row) < m_presets.size(); ++row) {
        const int id = idAt(row);
        Pxa::DPreset *preset = m_presets[size_t(row)].get();
        const QList<Pxa::ItemGroup> findings = m_findings.value(id);
        if (findings.isEmpty() || !preset)
            continue;
        std::unique_ptr<Pxa::DPreset> before(preset->clone());
        const QList<Pxa::ItemGroup> repaired = filterExistingAddresses(*preset, findings);
        if (repaired.isEmpty())
            continue;
        if (!writePresetXml(row, *preset)) {
            // The row keeps what is stored, and so does the preset: nothing
            // was repaired.
            const QString reason = lastError().text();
            qCWarning(lcDb).noquote() << "The repaired preset" << presetName(row) << "could not be written:" << reason;
            revertRow(row);
            before->setContext(m_context);
            m_presets[size_t(row)] = std::move(before);
            refreshValidity(m_presets[size_t(row)].get(), row);
            if (failures)
                failures->insert(id, reason);
            continue;
        }
        for (const Pxa::ItemGroup &finding : repaired)
            fixed.insert(id, finding);
        if (changes)
            changes->insert(id, Pxa::subtreeDifferences(before->root(), preset->root()));
        refreshValidity(preset, row);
    }
    return fixed;
}

BinaryPresetListSqlModel::BinaryPresetListSqlModel(const QSqlDatabase &database, QObject *parent)
    : QSqlQueryModel(parent)
{
    setQuery(QStringLiteral(" SELECT name, data FROM binary_presets; "), database);
    while (canFetchMore())
        fetchMore();
}

QByteArray BinaryPresetListSqlModel::presetData(int row) const
{
    return record(row).value(QStringLiteral("data")).toByteArray();
}

QString BinaryPresetListSqlModel::presetName(int row) const
{
    return record(row).value(QStringLiteral("name")).toString();
}

} // namespace Pxl
