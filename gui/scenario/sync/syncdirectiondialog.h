#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QVector>

#include "pxl/core/orv.h"
#include "pxl/scenario/abstractmappeddevice.h"

class ExtendedBusyAnimation;
class QButtonGroup;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The common part of the dialogs that ask, item by item, whether the scenario
// object or the physical device wins: the direction grid (in-sync marker,
// item name, scenario side, arrow, device side per row), the busy animation
// while the device's state is read, and the simple page with "Sync to Device",
// "Sync from Device" and "Custom..." where a kind has one.
//
// Every fill of the grid sets each row anew (enabled sides, choice, marker,
// arrow). A row whose item differs always shows the direction the apply will
// take, even when both of its sides are disabled. An item whose device side
// cannot be read or used takes the scenario side. When "Sync from Device"
// cannot be used, a line under it says why.
class SyncDirectionDialog : public QDialog
{
    Q_OBJECT
public:
    struct Row
    {
        QLabel *inSync = nullptr;
        QLabel *title = nullptr;
        QRadioButton *fromOrv = nullptr;
        QLabel *arrow = nullptr;
        QRadioButton *fromDevice = nullptr;
        QButtonGroup *group = nullptr; // null for a row without a choice
        bool differs = false;
    };

    ~SyncDirectionDialog() override;

    void accept() override;
    Pxl::AbstractMappedDevice *mappedDevice() const { return m_mapped.data(); }

protected:
    SyncDirectionDialog(Pxl::AbstractMappedDevice *mapped, bool simplePage, QWidget *parent);

    // Adds grid row n of an item; the object names are prefix + "InSyncLabel",
    // "FromOrvButton", "ArrowLabel", "FromDeviceButton".
    Row *addRow(const QString &prefix, const QString &titleName, const QString &title, int n, bool withGroup);
    // Builds the rows and the texts a kind adds; run once by the subclass's
    // constructor, which then calls finishSetUp.
    void finishSetUp();
    // Sets the row's marker, enabled sides and texts from scratch; inSync
    // disables both sides.
    void fillRow(Row *row, bool inSync, const QString &orvText, const QString &deviceText);
    // A row whose device side cannot be the source: the device side is
    // disabled and unchecked, the scenario side chosen.
    void chooseScenarioSide(Row *row);
    void updateSyncArrow(Row *row);
    // True when the device was detached or went inconsistent: Perform Sync,
    // the simple page's buttons and the rows are then disabled and a line
    // says why; false (the line hidden) otherwise.
    bool reportUnsyncable(Pxl::Orv::SyncState state);

    virtual void showDeviceState() = 0;
    virtual void updateControls();
    // Why "Sync from Device" cannot be used in ReadyToSync; empty when it can.
    virtual QString syncFromRefusal() const = 0;
    // Whether the device side of the audio item can be read and used.
    virtual bool deviceAudioUsable() const = 0;
    // Hands the grid's choices (true: from the device) to the mapped device;
    // false when the user declined a question and nothing was applied.
    virtual bool applyChoices(const QVector<bool> &fromDevice) = 0;
    virtual int itemCount() const = 0;
    QVector<bool> gridChoices() const;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_simplePage = nullptr;
    QWidget *m_customPage = nullptr;
    QPushButton *m_syncToButton = nullptr;
    QPushButton *m_syncFromButton = nullptr;
    QPushButton *m_customButton = nullptr;
    // Under "Sync from Device": why it is disabled, hidden while it is not.
    QLabel *m_syncFromReasonLabel = nullptr;
    QFrame *m_frame = nullptr;
    QGridLayout *m_grid = nullptr;
    QLabel *m_devIcon = nullptr;
    QPushButton *m_okayButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_buttonRow = nullptr;
    // Why nothing can be synchronised any more; hidden while the device can be.
    QLabel *m_notReadyLabel = nullptr;
    ExtendedBusyAnimation *m_busy = nullptr;
    // The rows in item order (name, audio, ...), as the kind lists them.
    QVector<Row *> m_rows;
    Row *m_audioRow = nullptr;

private:
    void onStateChanged(Pxl::Orv::SyncState state);
    // The device was detached, went inconsistent or its mapping is gone:
    // every action and row is disabled and the line says why.
    void showNotReady(const QString &reason);
    void syncEverything(bool fromDevice);

    QPointer<Pxl::AbstractMappedDevice> m_mapped;
    QIcon m_rightArrow;
    QIcon m_leftArrow;
    QVector<Row *> m_ownedRows;
};
