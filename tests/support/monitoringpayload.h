#pragma once

#include <QByteArray>
#include <QVector>
#include <QtEndian>
#include <cstring>

// One monitoring message of a component, laid out by hand: a 4-byte header
// (valid flag, input count, output count, block count), a (block id, length)
// pair per block, the blocks, then the input and the output levels as
// little-endian 32-bit floats.
//   block 2 (speaker summary, 16 bytes): speaker thermal load at 0, power
//     supply load at 1, the three limiter gain factors at 4, 8 and 12;
//   block 7 (32 bytes): a 32-bit flag word at 0 (bits 6 to 9: protection of
//     channels 1 to 4) and the signed channel temperatures at 16 to 19;
//   block 6 (input status, 20 bytes): the signal bits of the physical inputs
//     at 0, their limit bits at 4, the input type of channels 0 to 7 at 8;
//   block 4 (no bytes of its own): announces the output limiter area after
//     the levels, 12 bytes per output (peak factor, RMS factor, RMS value, then
//     three bytes). Records beyond `limiters` are neutral.
struct MonitoringPayload
{
    QVector<float> inputs{0.5f};
    QVector<float> outputs{0.5f};
    bool speakerSummary = true;
    int speakerSummaryLength = 16;
    quint8 speakerLoad = 0;
    quint8 powerSupplyLoad = 0;
    float gains[3] = {1.0f, 1.0f, 1.0f};
    bool channelBlock = false;
    qint8 temperatures[4] = {0, 0, 0, 0};
    quint32 flags = 0;
    bool inputStatus = false;
    quint32 signalBits = 0;
    quint32 limitBits = 0;
    quint8 channelInputTypes[8] = {16, 16, 16, 16, 16, 16, 16, 16};
    struct Limiter
    {
        float peakFactor = 1.0f;
        float rmsFactor = 1.0f;
        quint8 rmsValue = 0;
    };
    bool limiterArea = false;
    QVector<Limiter> limiters;

    QByteArray bytes() const
    {
        QByteArray blocks;
        QByteArray header;
        int count = 0;
        if (speakerSummary) {
            QByteArray b(qMax(speakerSummaryLength, 0), '\0');
            if (b.size() >= 2) {
                b[0] = char(speakerLoad);
                b[1] = char(powerSupplyLoad);
            }
            for (int i = 0; i < 3; ++i) {
                if (b.size() >= 8 + 4 * i)
                    putFloat(b, 4 + 4 * i, gains[i]);
            }
            header += char(2);
            header += char(b.size());
            blocks += b;
            ++count;
        }
        if (channelBlock) {
            QByteArray b(32, '\0');
            const quint32 le = qToLittleEndian(flags);
            std::memcpy(b.data(), &le, 4);
            for (int i = 0; i < 4; ++i)
                b[16 + i] = char(temperatures[i]);
            header += char(7);
            header += char(b.size());
            blocks += b;
            ++count;
        }
        if (inputStatus) {
            QByteArray b(20, '\0');
            const quint32 signal = qToLittleEndian(signalBits);
            const quint32 limit = qToLittleEndian(limitBits);
            std::memcpy(b.data(), &signal, 4);
            std::memcpy(b.data() + 4, &limit, 4);
            for (int i = 0; i < 8; ++i)
                b[8 + i] = char(channelInputTypes[i]);
            header += char(6);
            header += char(b.size());
            blocks += b;
            ++count;
        }
        if (limiterArea) {
            header += char(4);
            header += char(0);
            ++count;
        }
        QByteArray out;
        out += char(1);
        out += char(inputs.size());
        out += char(outputs.size());
        out += char(count);
        out += header + blocks;
        QByteArray values(4 * (inputs.size() + outputs.size()), '\0');
        int pos = 0;
        for (float v : inputs + outputs) {
            putFloat(values, pos, v);
            pos += 4;
        }
        if (limiterArea) {
            QByteArray records(12 * outputs.size(), '\0');
            for (int i = 0; i < outputs.size(); ++i) {
                const Limiter l = limiters.value(i);
                putFloat(records, 12 * i, l.peakFactor);
                putFloat(records, 12 * i + 4, l.rmsFactor);
                records[12 * i + 8] = char(l.rmsValue);
            }
            values += records;
        }
        return out + values;
    }

private:
    static void putFloat(QByteArray &b, int offset, float v)
    {
        quint32 raw;
        std::memcpy(&raw, &v, 4);
        raw = qToLittleEndian(raw);
        std::memcpy(b.data() + offset, &raw, 4);
    }
};
