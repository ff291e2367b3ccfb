#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

#include "pxa/core/exception.h"
#include "pxa/presetlist/presetinfolist.h"
#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxa/request/abstractrequest.h"
#include "pxl/rules/vendornames.h"
#include "pxl/upload/uploaddialogs.h"

namespace Pxa {
class Device;
class PresetListSyncer;
class PresetListSyncerAmp2;
} // namespace Pxa

namespace Pxl {

class AbstractPresetDb;
class PresetListSqlModel;

// A selected crossover preset whose copy on the device lies in the device's
// pre-installed area.
class ConflictsPreinstalledException : public Pxa::Exception
{
public:
    ConflictsPreinstalledException();
};

// What a crossover preset upload sends: the project rows it leaves out, the
// rows that go into the slot of their copy on the device, and whether the
// user let it go on.
struct XoverUploadPlan
{
    QSet<int> skip;
    QMap<int, Pxa::PresetInfoList::Index> overwrite;
    bool goOn = true;
};

// Writes a designer project, a device definition or crossover presets into a
// device. One uploader carries one upload: it asks about every consequence
// that cannot be undone before anything is sent, then queues all requests at
// once; the device link runs them in that order. Only the first failure of a
// run is reported; it also aborts the requests of the run still queued, so
// that a device never gets a new identity over presets that failed.
//
// The window that starts a run is the parent of its dialogs. The uploader
// deletes itself when its run has ended; when the window goes first, the run
// ends, aborting what is still queued, and the uploader goes as soon as none
// of its questions is open.
class ProjectDeviceUploader : public QObject
{
    Q_OBJECT
public:
    // Steps of a run, as failure reports name them.
    enum Step {
        CheckDeviceState = 0,
        DeleteOldPresets = 1,
        UploadPreset = 2,
        WriteIdentity = 3,
        RefreshPresetList = 4,
        RecallFirstPreset = 5,
    };

    // The uploader of a project preset table, for the preset helpers; it
    // keeps the table and the device's preset-list syncer, owning neither.
    ProjectDeviceUploader(PresetListSqlModel *presetTable, Pxa::Device *device, QObject *parent = nullptr);
    // The uploader of one run over a project it shares.
    ProjectDeviceUploader(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                          const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent);
    ~ProjectDeviceUploader() override;

    PresetListSqlModel *presetTable() const;
    // Null when the device had none or is gone.
    Pxa::PresetListSyncer *presetListSyncer() const;
    // Refuses with TreeImportFailure a stored image that is not one whole
    // image the device's converter reads (without a converter: not one
    // whole image), so that nothing truncated or unreadable is sent.
    void requireSendableImage(const QByteArray &image) const;

    // The entries return the uploader of the run (it deletes itself when the
    // run ends), or null when the run ended before anything was sent.

    // A designer project (isDesignerProject) or a device definition onto a
    // device: the checks with their questions, then the upload. vendorNames
    // names the vendors in the definition's identity question; may be null.
    static ProjectDeviceUploader *uploadProject(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                              bool isDesignerProject, const VendorNameMap *vendorNames,
                              const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent);
    // Crossover presets of a project (its rows presetIds) into the crossover
    // library of a second-generation amplifier.
    static ProjectDeviceUploader *uploadPresets(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                              const QVector<int> &presetIds, const std::shared_ptr<UploadDialogs> &dialogs,
                              QObject *parent);
    // Every crossover preset of a definition's preset library.
    static ProjectDeviceUploader *uploadPresetLibrary(const QSharedPointer<AbstractPresetDb> &project, Pxa::Device *device,
                                    const std::shared_ptr<UploadDialogs> &dialogs, QObject *parent);
    // Whether the manager should recommend a firmware update before an
    // upload to the device.
    static bool firmwareUpdateRecommended(const Pxa::Device *device);

    // The plan of a crossover preset upload. choose is asked only when
    // selected presets are on the device already. Throws
    // ConflictsPreinstalledException (before choose is asked) when a selected
    // preset's copy on the device lies in the pre-installed area.
    using DuplicatesChooser = std::function<XoverDuplicatesChoice(const QVector<XoverDuplicatePair> &)>;
    static XoverUploadPlan planXoverUpload(const Pxa::XoverPresetInfoList &projectList,
                                           const Pxa::XoverPresetInfoList &deviceList,
                                           const QVector<int> &presetIds, const DuplicatesChooser &choose);

    // The text of a failure report: its first sentence by step and the reason,
    // or the cause when one is given.
    static QString failureText(int step, const QString &deviceName, const QString &presetName,
                               const Pxa::AbstractRequest *request, Pxa::AbstractRequest::FailureReason reason,
                               const QString &cause = QString());

signals:
    // The run has ended with every step done (a failure is reported by the
    // uploader's own box instead); emitted just before the uploader goes.
    void succeeded();

private:
    struct CheckResult
    {
        bool pass = false;
        bool deleteUserPresets = false;
    };

    CheckResult runDesignerChecks();
    CheckResult runDefinitionChecks(const VendorNameMap *vendorNames);
    bool confirmDeletingUserPresets(const QStringList &removed);
    bool checkHardwareFeatures();
    bool checkIdentity();
    bool checkInputs();
    bool presetRowsFit();
    // The images of the rows, built before anything is sent: the first row
    // whose preset an image cannot hold (its name into *presetName) and why;
    // empty when all build.
    QString imageFailure(const QVector<int> &rows, QString *presetName) const;
    // The cause why a stored binary preset cannot be sent (not one whole
    // image the device's converter reads), naming the preset; empty when
    // every one can.
    QString storedImageFailure(QString *presetName) const;
    void queueProjectUpload(bool deleteUserPresets);

    void deleteAllUserPresets();
    void deleteOldPresets();
    void uploadProjectPresets();
    void writeVendorExtension();
    void writeVendorBlock();
    void refreshPresetList(bool deleteWhenDone);

    void withXoverList(const std::function<void(Pxa::PresetListSyncerAmp2 *)> &onReady);
    void uploadXoverPresets(Pxa::PresetListSyncerAmp2 *syncer, const QVector<int> &presetIds);
    void uploadXoverLibrary(Pxa::PresetListSyncerAmp2 *syncer);
    bool planAndSend(Pxa::PresetListSyncerAmp2 *syncer, const Pxa::XoverPresetInfoList &projectList,
                     const QVector<int> &presetIds, const QString &forbiddenLog, const QString &forbiddenTitle,
                     const QString &forbiddenText);
    void sendXoverPresets(const XoverUploadPlan &plan, const QVector<int> &presetIds);
    void refreshXoverList(bool deleteWhenDone);

    // Watches a request of the run: its failure is reported for the step.
    void track(Pxa::AbstractRequest *request, int step, const QString &presetName = QString());
    void reportFailure(int step, const QString &presetName, const Pxa::AbstractRequest *request,
                       Pxa::AbstractRequest::FailureReason reason, const QString &cause = QString());
    void abortQueued(const Pxa::AbstractRequest *except);
    void endRun();
    void onWindowGone();
    // The questions and reports of the run, with the window as parent.
    bool ask(int icon, const QString &title, const QString &richText, const QString &acceptText);
    void tell(int icon, const QString &title, const QString &text, bool closeButton);
    void leaveDialog();
    QString deviceName() const;
    QStringList projectPresetNames() const;

    QPointer<QObject> m_window;
    QSharedPointer<AbstractPresetDb> m_project;
    QPointer<PresetListSqlModel> m_presetTable;
    QPointer<Pxa::Device> m_device;
    QPointer<Pxa::PresetListSyncer> m_syncer;
    std::shared_ptr<UploadDialogs> m_dialogs;
    // The device's preset list when the checks started.
    Pxa::PresetInfoList m_deviceList;
    QVector<QPointer<Pxa::AbstractRequest>> m_requests;
    bool m_failureReported = false;
    bool m_ending = false;
    int m_dialogDepth = 0;
    bool m_deletePending = false;
};

} // namespace Pxl
