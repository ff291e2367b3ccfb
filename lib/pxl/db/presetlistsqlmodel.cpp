#include "pxl/db/presetlistsqlmodel.h"

#include <QBuffer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>
#include <stdexcept>

#include "pxa/preset/dpreset.h"
#include "pxa/xmlpreset/xmlpresetreader.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/storedpresetxml.h"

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
    beginResetModel();
    m_presets.clear();
    if (!QSqlTableModel::select()) {
        endResetModel();
        return false;
    }
    // SQLite reports no result size: fetch every row before parsing them all.
    while (canFetchMore())
        fetchMore();
    m_parseFailures.clear();
    const int count = rowCount();
    m_presets.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        const QSqlRecord rec = record(row);
        std::unique_ptr<Pxa::DPreset> preset = parseStoredPreset(rec.value(QStringLiteral("xml")).toByteArray(),
                                                                 m_repository);
        if (preset) {
            preset->setContext(m_context);
        } else {
            qCCritical(lcDb) << "Failed to parse preset at row" << row;
            m_parseFailures.insert(rec.value(QStringLiteral("id")).toInt());
        }
        m_presets.push_back(std::move(preset));
    }
    endResetModel();
    return true;
}

Pxa::DPreset *PresetListSqlModel::presetAt(int row) const
{
    if (row < 0 || size_t(row) >= m_presets.size())
        throw std::out_of_range("preset row out of range");
    return m_presets[size_t(row)].get();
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

int PresetListSqlModel::idAt(int row) const
{
    return index(row, 0).data().toInt();
}

QString PresetListSqlModel::presetName(int row) const
{
    return index(row, 1).data().toString();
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

int PresetListSqlModel::rowState(int row) const
{
    return m_parseFailures.contains(idAt(row)) ? RowParseFailure : RowValid;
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
    return m_parseFailures.isEmpty();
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
