#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

#include "pxl/demodevices/mockdevicebase.h"

namespace Pxl {

// A beam-steering amplifier (device type 273) run in-process as a demo device: stored
// preset images, a live preset and an encoder assignment table by which the
// simulated encoder position selects the live preset.
class BsaMockDevice : public MockDeviceBase
{
    Q_OBJECT
public:
    // One assignment of the encoder table, made from the k-th 6-byte entry
    // that the program sends. The group is kept in 64 bits: a long table
    // would overflow the device's group byte.
    struct EncoderAssignment
    {
        Index index;
        quint8 first = 0;
        quint8 second = 0;
        quint32 value = 0;
        quint64 group = 1;
    };

    BsaMockDevice(const Pxa::DeviceData &deviceData, DCRUniversal *registry, quint32 uniqueId, QObject *parent = nullptr);

    void setEncoderPosition(quint8 first, quint8 second);
    // The simulated encoder's setting: the letter index, then the number index.
    QPair<quint8, quint8> encoderPosition() const { return {m_encoder[0], m_encoder[1]}; }
    // Applies extension records as a device-data write does.
    void applyExtensionRecords(const QByteArray &records);

    const QVector<EncoderAssignment> &encoderTable() const { return m_encoderTable; }
    quint8 brandSelection() const { return m_brand; }
    // The Index the encoder position selects in the device's group, (255, 0, 0) when none.
    Index encoderPresetIndex() const;

private:
    // Input selection (thresholds at 0 dB) and model records.
    static QByteArray initialExtensions(const DCRUniversal *registry, const Pxa::DeviceData &deviceData);
    quint8 allowedCrtBits(int type, bool read) const override;
    void dispatch(MockCommand &c) override;
    void emitMonitoring() override;
    void writeDeviceData(const QByteArray &payload) override;
    void setEncoderTable(const MockCommand &c);
    void selectPresetByEncoder();
    void notifyActivePreset(const Index &index);
    void activatePreset();
    void rebuildPresetList() override;

    QVector<EncoderAssignment> m_encoderTable;
    quint8 m_brand = 255;
    quint8 m_encoder[2] = {0, 0};
};

} // namespace Pxl
