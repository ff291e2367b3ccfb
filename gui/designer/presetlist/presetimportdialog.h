#pragma once

#include <QDialog>
#include <QSet>

#include <memory>

class QFileDialog;
class QLabel;
class QListView;

namespace Pxl {
class DCRUniversal;
class DbManager;
class PresetListSqlModel;
} // namespace Pxl

// The measurement ids that the given presets of a project use.
QSet<int> measurementIdsOfPresets(const Pxl::PresetListSqlModel *presets, const QSet<int> &presetIds);

// Picks another designer project, tells whether its presets fit the current
// project's device type, and lists them for selection. The caller imports the
// selection from sourceDatabase() once the dialog is accepted, and only when
// isImportable() holds.
class PresetImportDialog : public QDialog
{
    Q_OBJECT
public:
    // 0 no usable file, 1 cannot be opened, 2 unreadable format, 3 incompatible
    // device type, 4 converted on import, 5 same device type.
    enum State { NoFile = 0, CannotOpen = 1, Unreadable = 2, Incompatible = 3, Convertible = 4, SameType = 5 };

    PresetImportDialog(Pxl::DCRUniversal *repository, int deviceTypeId, const QString &startFolder,
                       QWidget *parent = nullptr);
    ~PresetImportDialog() override;

    QString selectedFile() const;
    QSet<int> selectedPresetIds() const;
    Pxl::DbManager *sourceDatabase() const { return m_sourceDatabase.get(); }
    int state() const { return m_state; }
    // Whether the selection can be imported: states 4 and 5 with a source.
    bool isImportable() const;
    void updateState();

    QFileDialog *fileDialog() const { return m_fileDialog; }
    QLabel *infoLabel() const { return m_infoLabel; }
    QListView *presetView() const { return m_presetView; }

private:
    void selectFile(const QString &path);

    int m_deviceTypeId;
    Pxl::DCRUniversal *m_repository;
    std::unique_ptr<Pxl::DbManager> m_sourceDatabase;
    QFileDialog *m_fileDialog;
    QLabel *m_infoLabel;
    QListView *m_presetView;
    int m_state = NoFile;
};
