#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "pxa/request/abstractrequest.h"

namespace Pxa {

class DPreset;
class PresetListSyncer;

// A copy of a device's active preset and of every preset of its preset list,
// read through the device's preset-list syncer so that it can be written back
// later, for instance after a firmware update has erased the device's presets.
// The presets are read one after the other, the active preset first; the
// restore starts all its uploads at once.
class PresetBackup : public QObject
{
    Q_OBJECT
public:
    // The component that stands for the device's first component.
    static constexpr quint8 FirstComponent = 0xFE;

    explicit PresetBackup(QObject *parent = nullptr);
    ~PresetBackup() override;

    // Reads the active preset and then the presets of the syncer's list for
    // the component; ends with downloadFinished() or, at the first failed
    // read, with downloadFailed(), keeping what was read until then. A new
    // download replaces what an earlier one read.
    void download(PresetListSyncer *syncer, quint8 component);

    // Writes the active preset to the live slot and every preset back: with
    // replace, a preset whose list position is still in the syncer's list
    // overwrites the preset there; the others are uploaded as new presets.
    // Ends with restoreFinished() or, at the first failure, restoreFailed(),
    // when the other uploads are cancelled.
    void restore(PresetListSyncer *syncer, bool replace);

    // No active preset read and nothing under way.
    bool isEmpty() const;

    DPreset *activePreset() const { return m_activePreset; }
    const QList<DPreset *> &presets() const { return m_presets; }
    int remaining() const { return m_remaining; }
    int total() const { return m_total; }

signals:
    void downloadFinished();
    void downloadFailed();
    void restoreFinished();
    void restoreFailed();
    void operationProgressed(double progress);

private:
    void downloadNext();
    // Follows one read of the download; takes its preset into the backup.
    void watchRead(AbstractRequest *request, bool active);
    void failDownload();

    // The results of the restore's uploads.
    void keepUpload(AbstractRequest *request);
    void uploadFinished(AbstractRequest *request);
    void uploadFailed(AbstractRequest::FailureReason reason);

    void reportProgress(double progress);

    int m_remaining = 0;
    int m_total = 0;
    QList<DPreset *> m_presets;
    DPreset *m_activePreset = nullptr;
    QList<QPointer<AbstractRequest>> m_pendingRequests;

    QPointer<PresetListSyncer> m_syncer;
    quint8 m_component = FirstComponent;
};

} // namespace Pxa
