#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "pxa/presetlist/presetinfolist.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/core/rowcommand.h"

namespace Pxa {
class Device;
class DeviceConfigRepo;
class DPreset;
class PresetListSyncer;
} // namespace Pxa

namespace Pxl {

class SyncManagerBase;
class UserPresetListDecorations;
class UserPresetMimeData;

// The user presets stored on one device, as its preset-list syncer holds
// them: name, base preset, state and a menu of row commands (recall, move,
// rename, delete) that the views offer and hand back (RunRowCommandRole). Names are edited in place, a new preset is stored through
// an extra last row, and presets are moved inside the list or copied from
// another device of the same identity by drag and drop. Every device action
// is reported by startedSending, then finishedSending or failedSending.
class UserPresetListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, BaseColumn = 1, StateColumn = 2, MenuColumn = 3 };
    // The ids of the row commands.
    enum Action { RecallAction = 0, MoveUpAction = 2, MoveDownAction = 3, RenameAction = 4, DeleteAction = 6 };

    struct Row
    {
        Pxa::PresetInfoList::Index index;
        QString name;
        QString baseName;
        int state = 0;
    };

    // Neither the sync manager nor the repository is owned.
    UserPresetListModel(SyncManagerBase *syncManager, const Pxa::DeviceConfigRepo *repository,
                        QObject *parent = nullptr);
    ~UserPresetListModel() override;

    // Replaces the plain icons and colours by the windows' own; the rows are
    // built again.
    void setDecorations(std::shared_ptr<const UserPresetListDecorations> decorations);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void revert() override;

    // Shows the new-preset row (the last) and gives its name cell.
    QModelIndex beginNewPreset();
    // The first row with the index; the number of rows when none has it.
    int rowOf(const Pxa::PresetInfoList::Index &index) const;
    bool canCopyPresets() const;
    const QVector<Row> &rows() const { return m_rows; }
    // The menu of a preset row: Recall, separator, Move Up, Move Down,
    // Rename, separator, Delete, each as the row's state allows.
    RowCommands rowCommands(int row) const;
    QString progressText() const { return m_progressText; }

    // Stores a preset of the local library on the device under a free name;
    // the preset is copied. Returns the running request.
    Pxa::AbstractRequest *submitLocalPreset(const Pxa::DPreset &preset);

    // name, or its first maxLength - 2 characters, followed by the first
    // counter from 1, right-aligned in two places, that gives a name not in names.
    static QString makeUniqueName(const QString &name, const QStringList &names, int maxLength);
    // The list of index bytes after moving the dropped presets to row, the
    // last dropped first.
    static QList<int> movedOrder(QList<int> order, const QList<int> &dropped, int row);

public slots:
    void rebuildRows();

signals:
    void startedSending(const QString &text);
    void finishedSending();
    void failedSending(const QString &report);
    void presetRenameRequested(Pxa::PresetInfoList::Index index);

private:
    void addRow(const Pxa::PresetInfoList::Index &index, const QString &name, const QString &baseName, int state);
    void runRowCommand(int row, int command);
    void onActivePresetReferenceChanged();
    int presetRowCount() const { return m_rows.size(); }
    bool isNewPresetRow(int row) const { return m_newPresetRowShown && row == m_rows.size(); }
    bool hasOneComponent() const;
    bool upFlag() const;
    bool orderOfRows(QList<int> &order);

    void startAction(const QString &progressText);
    void watchAction(Pxa::AbstractRequest *request, const QString &failureAction);
    void finishAction();
    void reportFailure(const QString &action, Pxa::AbstractRequest::FailureReason reason, int errorCode,
                       Pxa::Device *device = nullptr);
    void reportText(const QString &action, const QString &text);

    void recallPreset(const Pxa::PresetInfoList::Index &index, const QString &name);
    void deletePreset(const Pxa::PresetInfoList::Index &index, const QString &name);
    void swapRows(int a, int b);
    void submitNewPreset(const QString &name);
    bool movePresets(const UserPresetMimeData &data, int row);
    bool copyPresets(const UserPresetMimeData &data);
    void onPresetRead(Pxa::AbstractRequest *read, const QVector<QByteArray> &blocks,
                      const Pxa::PresetInfoList::Index &index, const QString &name);
    Pxa::AbstractRequest *submitReadPreset(QVector<QByteArray> blocks, bool up, const QString &name);
    void trackCopyWrite(Pxa::AbstractRequest *request);
    void onCopyFailed(Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason, bool reading,
                      Pxa::Device *sourceDevice);
    void cancelPendingCopies();

    QPointer<Pxa::PresetListSyncer> m_syncer;
    QPointer<SyncManagerBase> m_syncManager;
    QVector<Row> m_rows;
    const Pxa::DeviceConfigRepo *m_repository;
    QVector<QPointer<Pxa::AbstractRequest>> m_pendingCopies;
    QString m_progressText;
    bool m_newPresetRowShown = false;
    std::shared_ptr<const UserPresetListDecorations> m_decorations;
};

} // namespace Pxl
