#pragma once

#include <QMetaType>
#include <optional>

#include "pxa/link/abstractheader.h"

namespace Pxa {

// A version-2 message: 12 header bytes (type, 0x01, flags, unique id,
// sequence number, component, action number) followed by the payload, all in
// one byte array.
class BasicHeader : public AbstractHeader
{
public:
    enum Flag {
        RES = 0,
        EXP = 1,
        REQ = 2,
        ERR = 3,
        BLS = 4,
        BLO = 5,
        WAI = 6,
        NTF = 7,
        ANS = 8,
    };
    static constexpr int HeaderSize = 12;

    BasicHeader();
    explicit BasicHeader(const QByteArray &bytes);
    BasicHeader(const BasicHeader &) = default;
    BasicHeader &operator=(const BasicHeader &) = default;
    ~BasicHeader() override;

    void setType(quint8 t);
    void setTypeWithWord(quint8 t);
    void setFlag(int bit, bool on = true);
    void clearFlags();
    quint16 flags() const;
    void setSeqNumber(quint16 n);
    void setUniqueId(quint32 u);
    void setComponent(quint8 c);
    void setActionNo(quint8 a);
    quint8 actionNo() const;
    void appendPayload(const QByteArray &bytes);
    void appendPayloadBytes(const char *data, int length);
    void clearPayload();
    void insertPayloadWord(quint32 word);
    void setError(const DeviceErrorCode &code);
    std::optional<quint32> payloadWord() const;
    void makeBlockMessage(quint16 blockNo, quint16 nBlocks, const QByteArray &data);

    int protocolVersionIndex() const override { return 1; }
    QByteArray toByteArray() const override { return m_bytes; }
    bool flag(int bit) const override;
    bool isFinal() const override { return !flag(EXP) && !flag(WAI); }
    bool isError() const override { return flag(ERR); }
    bool isRequest() const override { return flag(REQ); }
    bool isBlockTransfer() const override { return flag(BLS); }
    DeviceErrorCode errorCode() const override;
    quint32 uniqueId() const override;
    quint16 seqNumber() const override;
    quint8 component() const override;
    int type() const override;
    QByteArray payload() const override;
    QString toString() const override;

    // The flag names set in the word, in bit order, joined by "|".
    static QString flagNames(quint16 flags);

    bool operator==(const BasicHeader &o) const { return m_bytes == o.m_bytes; }

private:
    quint8 byteAt(int i) const { return i < m_bytes.size() ? static_cast<quint8>(m_bytes.at(i)) : 0; }
    void ensureHeader();

    QByteArray m_bytes;
};

} // namespace Pxa

Q_DECLARE_METATYPE(Pxa::BasicHeader)
