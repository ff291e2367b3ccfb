// The device definition export of the project database and its signature.
#include "pxl/db/dbmanager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "pxa/converter/binaryconverter.h"
#include "pxa/core/savefiles.h"
#include "pxa/crypto/cryptosettings.h"
#include "pxa/preset/dpreset.h"
#include "pxl/core/logcategories.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "pxl/db/projectsettings.h"
#include "pxl/db/sqlhelpers.h"
#include "pxl/registry/dcruniversal.h"

namespace Pxl {

namespace {

const char *const DddConnection = "ddd_export";

QString dddError(const QSqlQuery &query)
{
    return query.lastError().text();
}

// Closes and removes the export connection, and on failure the file it wrote.
class DddExportGuard
{
public:
    explicit DddExportGuard(const QString &file) : m_file(file) {}
    // The order matters: the model still reads through the connection, so it goes first. The inner
    // block then ends the local handle before removeDatabase, because Qt warns and breaks open
    // queries when a connection is removed while a handle to it exists.
    ~DddExportGuard()
    {
        m_binaries.reset();
        {
            QSqlDatabase database = QSqlDatabase::database(QLatin1String(DddConnection), false);
            database.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(DddConnection));
        if (!m_keepFile)
            QFile::remove(m_file);
    }
    void keepFile() { m_keepFile = true; }
    std::unique_ptr<BinaryPresetListSqlModel> m_binaries;

private:
    QString m_file;
    bool m_keepFile = false;
};

} // namespace

// Feeds one running hash, so the order and exact text of each piece are part of the format;
// changing either makes signatures already stored in files fail isSignatureValid(). Model 3 named
// "Amp" of vendor 2 and device type 7 starts it with "3/Amp/2/7".
QByteArray DbManager::signature(const BinaryPresetListSqlModel *binaryModel, bool withPresets) const
{
    QCryptographicHash hash(QCryptographicHash::Sha224);
    const ProjectSettings *settings = m_settings;
    const int modelId = settings ? settings->modelId() : 0xFFFF;
    const QString modelName = settings ? settings->modelName() : QString();
    const int vendor = settings ? settings->vendorId() : 0;
    hash.addData(QStringLiteral("%1/%2/%3/%4")
                     .arg(modelId)
                     .arg(modelName)
                     .arg(vendor)
                     .arg(deviceTypeId())
                     .toUtf8());
    const int version = fileVersion();
    // Files below version 6 are hashed without revision and standalone flag. Version 8 with
    // revision 2 and the flag set adds "8/2/1".
    if (version >= 6) {
        hash.addData(QStringLiteral("%1/%2/%3")
                         .arg(version)
                         .arg(settings ? settings->revision() : 0)
                         .arg(settings && settings->isStandalone() ? 1 : 0)
                         .toUtf8());
    }
    hash.addData(Pxa::CryptoSettings::definitionSignatureConstant());
    if (withPresets && m_presets) {
        for (int row = 0; row < m_presets->rowCount(); ++row) {
            hash.addData(m_presets->xmlAt(row));
            const QSqlRecord record = m_presets->record(row);
            hash.addData(QStringLiteral("%1/%2")
                             .arg(m_presets->presetName(row))
                             .arg(record.value(QStringLiteral("pos")).toInt())
                             .toUtf8());
        }
    }
    // A null model and an empty one both add nothing and so give the same signature.
    if (binaryModel) {
        for (int row = 0; row < binaryModel->rowCount(); ++row) {
            hash.addData(binaryModel->presetData(row));
            hash.addData(binaryModel->presetName(row).toUtf8());
        }
    }
    return hash.result();
}

bool DbManager::isSignatureValid() const
{
    if (!m_settings)
        return false;
    const std::unique_ptr<BinaryPresetListSqlModel> binaries = binaryPresetModel();
    // Passing true also suits a file exported without presets: its preset table is empty, so the
    // loop in signature() adds nothing, just as at export time.
    const QByteArray computed = signature(binaries.get(), true);
    const QByteArray stored = m_settings->value(QStringLiteral("ddd_signature")).toByteArray();
    return stored.size() == computed.size() && stored == computed;
}

// Opens a sibling file, creates the tables, attaches the project as src, copies and signs in one
// transaction, then detaches, closes, flushes and renames. Until keepFile() is called, leaving
// early makes the guard delete the sibling, and the target stays untouched.
int DbManager::exportDdd(const QString &path, bool withBinaryPresets, bool withPresets, QString *reason)
{
    const auto failed = [reason, &path](int result, const QString &why) {
        if (reason)
            *reason = Pxa::describeWriteFailure(why, path);
        return result;
    };
    // Always through a sibling: the target is replaced only by a complete file.
    const QString written = uniqueSiblingName(path, QStringLiteral("~"), QStringLiteral("~%1"));
    // Declared before out and query so that it is destroyed after them; its destructor can then
    // remove the connection with no handle left over.
    DddExportGuard guard(written);
    QSqlDatabase out = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(DddConnection));
    out.setDatabaseName(written);
    if (!out.open()) {
        qCWarning(lcDb).noquote() << "Failed to open db" << written;
        return failed(2, out.lastError().databaseText());
    }
    QSqlQuery query(out);
    // Syncing is off and the rollback journal stays in memory because a half-written sibling is
    // thrown away anyway. SQLite does not change the sync level inside a transaction, so this
    // comes before it starts.
    if (!query.exec(QStringLiteral("PRAGMA synchronous=OFF;"))
        || !query.exec(QStringLiteral("PRAGMA journal_mode=MEMORY;"))) {
        qCWarning(lcDb).noquote() << "Failed setting pragmas:" << dddError(query);
        return failed(2, query.lastError().databaseText());
    }
    bool tablesOk = false;
    QString tablesError;
    createTables(out, &tablesOk, &tablesError);
    if (!tablesOk || !query.exec(QStringLiteral("ALTER TABLE project_settings ADD COLUMN ddd_signature BLOB;"))) {
        qCWarning(lcDb).noquote() << "Failed creating tables:" << (tablesOk ? dddError(query) : tablesError);
        return failed(2, tablesOk ? query.lastError().databaseText() : tablesError);
    }
    // The project is opened a second time by file name, so the copies below see its committed rows
    // only. The path is bound as a value and needs no quoting.
    query.prepare(QStringLiteral("ATTACH DATABASE ? AS src;"));
    query.addBindValue(m_database.databaseName());
    if (!query.exec()) {
        qCWarning(lcDb).noquote() << "Failed attaching db:" << dddError(query);
        return failed(2, query.lastError().databaseText());
    }
    bool ok = out.transaction();
    // SELECT * copies by position, so src.presets must have the same columns in the same order as
    // the table createTables made.
    if (ok && withPresets)
        ok = query.exec(QStringLiteral("INSERT INTO presets SELECT * FROM src.presets;"));
    if (ok && withBinaryPresets) {
        ok = query.exec(
            QStringLiteral("CREATE TABLE binary_presets (id INTEGER PRIMARY KEY, name TEXT NOT NULL, data BLOB NOT NULL)"));
        if (ok && m_repository && m_presets) {
            const Pxa::BinaryConverter converter(m_repository);
            for (int row = 0; ok && row < m_presets->rowCount(); ++row) {
                try {
                    const std::unique_ptr<Pxa::DPreset> preset = m_presets->presetCopyAt(row, true);
                    // Without an id, SQLite numbers the rows 1, 2, 3 in the order of the preset
                    // list.
                    query.prepare(QStringLiteral(" INSERT INTO binary_presets(name, data) VALUES(?, ?); "));
                    query.addBindValue(m_presets->presetName(row));
                    query.addBindValue(converter.binaryFromPreset(*preset));
                    ok = query.exec();
                } catch (const std::exception &e) {
                    qCWarning(lcDb).noquote() << "Failed converting preset" << m_presets->presetName(row) << ":"
                                              << e.what();
                    // Turned into a plain failure so that the rollback below still runs; the loop
                    // condition then stops at this preset.
                    ok = false;
                }
            }
        }
        // Created after the inserts and over the same connection, so signature() hashes the rows
        // just written although they are not yet committed. The guard owns it so that early exits
        // also destroy it before the connection is removed.
        if (ok)
            guard.m_binaries = std::make_unique<BinaryPresetListSqlModel>(out);
    }
    if (ok)
        ok = query.exec(QStringLiteral("INSERT INTO demo_devices SELECT * FROM src.demo_devices;"));
    if (ok) {
        // The nine bound values follow the column list, with a literal 0 for the four range
        // columns between is_standalone and required_hw_features. A column added to the list needs
        // its value at the same place.
        query.prepare(QStringLiteral(
            "INSERT INTO project_settings (id, file_version, vendor_id, device_type_id, model_id, model_name, "
            "ddd_signature, revision, is_standalone, spl_range_lo, spl_range_hi, group_delay_range_lo, "
            "group_delay_range_hi, required_hw_features) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?);"));
        query.addBindValue(CurrentFileVersion);
        query.addBindValue(m_settings ? m_settings->vendorId() : 255);
        query.addBindValue(deviceTypeId());
        query.addBindValue(m_settings ? m_settings->modelId() : 0xFFFF);
        query.addBindValue(m_settings ? m_settings->modelName() : QString(QLatin1String("")));
        query.addBindValue(signature(guard.m_binaries.get(), withPresets));
        query.addBindValue(m_settings ? m_settings->revision() : 0);
        query.addBindValue(m_settings ? m_settings->isStandalone() : true);
        query.addBindValue(m_settings ? m_settings->requiredHwFeatures() : 0u);
        ok = query.exec();
    }
    QString why;
    if (ok) {
        ok = out.commit();
        if (!ok) {
            qCWarning(lcDb).noquote() << "Failed inserting data:" << out.lastError().text();
            why = out.lastError().databaseText();
        }
    } else {
        qCWarning(lcDb).noquote() << "Failed inserting data:" << dddError(query);
        why = query.lastError().databaseText();
    }
    if (!ok) {
        // The error text is already saved in why, since the DETACH on the same query replaces it.
        // The rollback comes first because SQLite refuses to detach a database that an open
        // transaction is using.
        out.rollback();
        query.exec(QStringLiteral("DETACH DATABASE src;"));
        // A preset that could not be converted leaves no database text.
        return failed(2, why.isEmpty() ? QStringLiteral("a preset could not be converted") : why);
    }
    if (!query.exec(QStringLiteral("DETACH DATABASE src;"))) {
        qCWarning(lcDb).noquote() << "Failed detaching db:" << dddError(query);
        return failed(2, query.lastError().databaseText());
    }
    // The model and the query let go of their statements before close(), because an unfinished
    // statement can keep the file open while it is to be flushed and renamed.
    guard.m_binaries.reset();
    query = QSqlQuery();
    out.close();
    // The export ran without syncing; the finished file is flushed before it
    // takes the target's place.
    if (!syncFileToDisk(written)) {
        // errno is read before logging, which could overwrite it.
        const QString flushFailure = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcDb).noquote() << "Failed flushing" << written;
        return failed(2, flushFailure);
    }
    // Set before the replacement is tried: if that fails, result 1 promises that the finished
    // export is still in the sibling file.
    guard.keepFile();
    if (!replaceFileAtomically(written, path)) {
        const QString renameFailure = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcDb).noquote() << "Failed overwriting" << path << "; the export waits in" << written;
        return failed(1, renameFailure);
    }
    return 0;
}

} // namespace Pxl
