/*
 * Copies what QStorageInfo reports into plain MountedVolume values, afresh on each call, so two
 * results can be compared to see which volumes are new.
 */
#include "manager/firmware/storageinfovolumelister.h"

#include <QStorageInfo>

QList<MountedVolume> StorageInfoVolumeLister::mountedVolumes() const
{
    QList<MountedVolume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        MountedVolume volume;
        volume.name = storage.name();
        volume.rootPath = storage.rootPath();
        volume.device = storage.device();
        volume.bytesTotal = storage.bytesTotal();
        volume.ready = storage.isReady();
        volumes.append(volume);
    }
    return volumes;
}

StorageInfoVolumeLister *StorageInfoVolumeLister::instance()
{
    // Built on the first call and owned by the function; callers must not delete it.
    static StorageInfoVolumeLister lister;
    return &lister;
}
