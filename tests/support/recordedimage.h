#pragma once

// Images written for fixed presets, recorded byte for byte in files below the
// source tree's tests folder: a writer that is reworked must still write the
// same bytes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <memory>

namespace HalcyraTest {

// The recorded file's path; relative names start below tests/.
inline QString recordedImagePath(const QString &relative)
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR") + QStringLiteral("/tests/") + relative;
}

inline QByteArray recordedImage(const QString &relative)
{
    QFile file(recordedImagePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Empty when the image holds the recorded bytes; otherwise the first byte
// that differs, or the two sizes.
inline QString differenceFromRecordedImage(const QByteArray &image, const QString &relative)
{
    QFile file(recordedImagePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString());
    const QByteArray recorded = file.readAll();
    const int common = std::min(image.size(), recorded.size());
    for (int i = 0; i < common; ++i) {
        if (image.at(i) != recorded.at(i))
            return QStringLiteral("byte %1 is 0x%2, %3 holds 0x%4")
                .arg(i)
                .arg(quint8(image.at(i)), 2, 16, QLatin1Char('0'))
                .arg(relative)
                .arg(quint8(recorded.at(i)), 2, 16, QLatin1Char('0'));
    }
    if (image.size() != recorded.size())
        return QStringLiteral("%1 bytes, %2 holds %3").arg(image.size()).arg(relative).arg(recorded.size());
    return QString();
}

// The difference of a mapper's image of the preset from the recorded bytes;
// with reread, then that of the image of what the mapper reads from the
// recorded bytes.
template<typename Mapper, typename Preset>
QString differenceFromRecordedImage(Mapper &mapper, const Preset &preset, const QString &relative, bool reread)
{
    const QString written = differenceFromRecordedImage(mapper.writeImage(preset), relative);
    if (!written.isEmpty() || !reread)
        return written;
    const std::unique_ptr<Preset> back(mapper.readImage(recordedImage(relative)));
    const QString again = differenceFromRecordedImage(mapper.writeImage(*back), relative);
    return again.isEmpty() ? again : QStringLiteral("written again after reading: ") + again;
}

} // namespace HalcyraTest
