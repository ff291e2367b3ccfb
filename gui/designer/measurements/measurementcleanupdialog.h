#pragma once

#include <QDialog>
#include <QList>

class ExtendedBusyAnimation;
class PresetManager;
class QDialogButtonBox;
class QLabel;
class QListView;
class QStringListModel;

// Lists the measurements of the project that no output of any preset uses,
// all of them selected, and removes those the user leaves selected. While the
// project is scanned (after the working preset has been stored) a busy
// overlay covers the dialog.
class MeasurementCleanUpDialog : public QDialog
{
    Q_OBJECT

public:
    // The preset manager is not owned and outlives the dialog.
    MeasurementCleanUpDialog(PresetManager *presetManager, QWidget *parent = nullptr);

    // Starts the scan, then runs the dialog.
    int exec() override;

public slots:
    // The scan's result: the ids of the unused measurements in list order.
    void showUnusedMeasurements(const QList<int> &ids);
    void accept() override;

private:
    PresetManager *m_presetManager;
    ExtendedBusyAnimation *m_busy;
    QLabel *m_label;
    QListView *m_listView;
    QDialogButtonBox *m_buttons;
    QStringListModel *m_names;
    QList<int> m_ids;
};
