#pragma once

#include <QSet>
#include <QSharedPointer>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <memory>
#include <vector>

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
class PresetContext;
} // namespace Pxa

namespace Pxl {

// The presets table of a designer project or device definition database:
// the rows of the table (0 id, 1 name, 2 xml, 3 pos) and, for every row, the
// preset parsed from its XML, so that readers get presets without parsing
// again. Rows whose XML cannot be parsed keep a null preset and count as
// broken.
class PresetListSqlModel : public QSqlTableModel
{
    Q_OBJECT
public:
    enum RowState { RowValid = 0, RowResourceFailure = 1, RowParseFailure = 2 };

    PresetListSqlModel(const QString &table, const Pxa::DeviceConfigRepo *repository,
                       const QSharedPointer<Pxa::PresetContext> &context, QObject *parent,
                       const QSqlDatabase &database);
    ~PresetListSqlModel() override;

    void resetTable();
    bool select() override;

    // The parsed preset of the row, owned by the model, null when its XML did
    // not parse; throws std::out_of_range past the parsed presets.
    Pxa::DPreset *presetAt(int row) const;
    // A copy of the row's parsed preset owned by the caller; with withName its
    // "device"/"name" holds the row's name. Throws std::out_of_range past the
    // parsed presets or for a row without a parsed preset.
    std::unique_ptr<Pxa::DPreset> presetCopyAt(int row, bool withName) const;
    int idAt(int row) const;
    QString presetName(int row) const;
    int rowOfId(int id) const;
    // The row's XML as plain bytes, deciphered when stored enciphered.
    QByteArray xmlAt(int row) const;

    int rowState(int row) const;
    bool allRowsValid() const;
    bool noParseFailures() const;
    bool hasPosColumn() const { return m_hasPosColumn; }

protected:
    QString orderByClause() const override;

private:
    void detectPosColumn();

    const Pxa::DeviceConfigRepo *m_repository;
    QSharedPointer<Pxa::PresetContext> m_context;
    bool m_hasPosColumn = false;
    std::vector<std::unique_ptr<Pxa::DPreset>> m_presets;
    QSet<int> m_parseFailures;
};

// The binary_presets table of a device definition database: name and image
// of every preset, in row order.
class BinaryPresetListSqlModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    explicit BinaryPresetListSqlModel(const QSqlDatabase &database, QObject *parent = nullptr);

    QByteArray presetData(int row) const;
    QString presetName(int row) const;
};

} // namespace Pxl
