#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A mounted volume as far as the removable-drive update looks at it.
struct MountedVolume
{
    QString name;
    QString rootPath;
    QByteArray device;
    qint64 bytesTotal = 0;
    bool ready = false;

    // The same volume: same device identifier and same root folder.
    bool isSameVolume(const MountedVolume &other) const
    {
        return device == other.device && rootPath == other.rootPath;
    }
};

// Lists the volumes that are mounted now, in the order the system lists them.
// The removable-drive update watches the list for the drive that a device
// presents in its update mode.
class VolumeLister
{
public:
    virtual ~VolumeLister() = default;
    virtual QList<MountedVolume> mountedVolumes() const = 0;
};
