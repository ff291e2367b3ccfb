/*
 * Moves names and FIR taps between an image and Qt types. Each function has the view check the
 * field's address and extent before it touches the raw bytes at the resulting offset. Taps are
 * stored as little-endian 32-bit floats, whatever the byte order of the host.
 */
#include "rqbinrecords.h"

#include <QVector>
#include <QtEndian>
#include <cstring>

#include "core/exception.h"

namespace RqBin {

QString readText(const Pxa::ImageView &view, quint32 address, qint64 width, const char *typeName)
{
    const qint64 at = view.checkedPointer(address, width, typeName);
    const char *field = view.bounds().data + at;
    // The search stops at the field's width, so a missing terminator cannot lead into the next
    // record.
    const void *nul = std::memchr(field, 0, size_t(width));
    if (!nul)
        throw Pxa::TreeImportFailure(QStringLiteral("Name misses 0 termination"));
    return QString::fromLatin1(field, int(static_cast<const char *>(nul) - field));
}

void writeText(Pxa::ImageView &view, quint32 address, qint64 width, const char *typeName, const QString &text)
{
    const qint64 at = view.checkedPointer(address, width, typeName);
    const QByteArray bytes = text.toLatin1().left(int(width - 1));
    char *field = view.bounds().data + at;
    // Clearing the whole field first supplies the terminator and removes the rest of a longer old
    // name.
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QVector<float> readTaps(const Pxa::ImageView &view, quint32 address, int count)
{
    const qint64 at = view.arrayPointer<float>(address, count);
    QVector<float> taps(count);
    const char *src = view.bounds().data + at;
    for (int i = 0; i < count; ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(src + 4 * i);
        std::memcpy(&taps[i], &bits, 4);
    }
    return taps;
}

void writeTaps(Pxa::ImageView &view, quint32 address, int count, const QVector<float> &taps)
{
    if (taps.size() > count)
        throw Pxa::TreeExportFailure(
            QStringLiteral("Preset does not fit the image: %1 FIR taps, at most %2 possible").arg(taps.size()).arg(count));
    const qint64 at = view.arrayPointer<float>(address, count);
    char *dst = view.bounds().data + at;
    // With fewer taps than count, the slots after the last one keep what the image held.
    for (int i = 0; i < taps.size(); ++i) {
        quint32 bits;
        std::memcpy(&bits, &taps[i], 4);
        qToLittleEndian(bits, dst + 4 * i);
    }
}

} // namespace RqBin
