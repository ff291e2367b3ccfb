#pragma once

#include "manager/firmware/volumelister.h"

// The system's mounted volumes, through QStorageInfo.
class StorageInfoVolumeLister : public VolumeLister
{
public:
    QList<MountedVolume> mountedVolumes() const override;

    // One lister for the process.
    static StorageInfoVolumeLister *instance();
};
