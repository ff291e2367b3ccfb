#pragma once

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QSet>
#include <QSharedPointer>
#include <QSqlQueryModel>
#include <QStringList>
#include <QSqlTableModel>
#include <memory>
#include <vector>

#include "pxa/tree/itemgroup.h"
#include "pxl/dspresources/presetlistrows.h"

namespace Pxa {
class DeviceConfigRepo;
class DPreset;
class PresetContext;
} // namespace Pxa

namespace Pxl {

// The presets table of a designer project or device definition database:
// the rows of the table (0 id, 1 name, 2 xml, 3 pos) and, for every row, the
// preset parsed from its XML, so that readers get presets without parsing
// again. Every preset is checked: whether it parsed, whether its DSP resource
// use fits the device and which rule findings it reports; rows with problems
// are drawn red and with a warning icon.
class PresetListSqlModel : public QSqlTableModel, public PresetListRows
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
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The parsed preset of the row, owned by the model, null when its XML did
    // not parse; throws std::out_of_range past the parsed presets.
    Pxa::DPreset *presetAt(int row) const;
    Pxa::DPreset *presetAt(int row) override;
    // A copy of the row's parsed preset owned by the caller; with withName its
    // "device"/"name" holds the row's name. Throws std::out_of_range past the
    // parsed presets or for a row without a parsed preset.
    std::unique_ptr<Pxa::DPreset> presetCopyAt(int row, bool withName) const;
    // The same for the first row holding the id; an unknown id throws.
    std::unique_ptr<Pxa::DPreset> presetCopyOfId(int id, bool withName) const;
    int idAt(int row) const;
    QString presetName(int row) const;
    int rowOfId(int id) const;
    // The row's XML as plain bytes, deciphered when stored enciphered.
    QByteArray xmlAt(int row) const;
    QList<Pxa::ItemGroup> findingsOf(int id) const;

    // A database from outside (a device definition, the preset library of a
    // speaker definition, another project) is checked preset by preset as a
    // preset file is: the row's XML whole against its preset description
    // (Pxa::readOutsidePresetXml) and the row's name against the name item.
    // Why the row is refused ("<address>: <reason>", or "it could not be
    // read"); empty when it fits.
    QString refusalOfRow(int row) const;
    // The first refused row of the table as "preset \"<name>\": <why>"; empty
    // when every row fits.
    QString firstRefusedRow() const;

    int rowState(int row) const;
    bool allRowsValid() const;
    bool noParseFailures() const;
    bool hasPosColumn() const { return m_hasPosColumn; }

    // Appends an empty row that addPreset() fills.
    void appendEmptyRow();
    void clearPendingRow();
    bool hasPendingRow() const { return m_pendingRow; }
    // Fills the row appended by appendEmptyRow() with a copy of the preset,
    // placed after every other, and writes it.
    bool addPreset(const QString &name, const Pxa::DPreset &preset);
    bool replacePreset(int row, const Pxa::DPreset &preset);
    bool setName(int row, const QString &name);
    // Exchanges the positions of two rows in one transaction; false (and the
    // positions unchanged) when it could not be written.
    bool swapPositions(int rowA, int rowB);
    // Re-checks one row; true when its parse or resource state changed.
    bool refreshValidity(Pxa::DPreset *preset, int row);
    void refreshAllValidity();
    // Applies the rules' fixes to every preset with findings (refused values
    // and what does not fit the project's amplifier) and writes the repaired
    // presets; the fixed findings by preset id. changes (when given) gets,
    // by preset id, the values the repair changed (Pxa::subtreeDifferences).
    // A preset whose repaired form cannot be written keeps its stored form
    // and its findings; failures (when given) gets, by preset id, why.
    QMultiMap<int, Pxa::ItemGroup> repairAll(QMap<int, QStringList> *changes = nullptr,
                                             QMap<int, QString> *failures = nullptr);

protected:
    QString orderByClause() const override;

private:
    void detectPosColumn();
    bool writePresetXml(int row, const Pxa::DPreset &preset);

    const Pxa::DeviceConfigRepo *m_repository;
    QSharedPointer<Pxa::PresetContext> m_context;
    bool m_pendingRow = false;
    bool m_hasPosColumn = false;
    std::vector<std::unique_ptr<Pxa::DPreset>> m_presets;
    QMap<int, QList<Pxa::ItemGroup>> m_findings;
    QSet<int> m_resourceFailures;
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
