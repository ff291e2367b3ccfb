#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace Pxl {

// The identity of a response curve of the preset designer: what the curve
// shows (its type), whether it belongs to an input (side 0) or an output
// (side 1) channel, and the channel's index (-1 for none).
class FullCurveId
{
public:
    // Fixed values: they name curve files and travel in settings.
    enum Type : int {
        Measurement = 0,
        PreFir = 1,
        Iir = 2,
        Fir = 3,
        Net = 4,
        NetFilter = 5,
        Sum = 6,
        Extra = 7, // the measured curve laid over the designer's plots
        MasterEq = 8,
        RoomEq = 9,
        Crossover = 10,
        None = 11,
    };

    enum Side : int {
        InputSide = 0,
        OutputSide = 1,
    };

    FullCurveId() = default;
    FullCurveId(int type, int side, int index) : m_type(type), m_side(side), m_index(index) {}

    int type() const { return m_type; }
    int side() const { return m_side; }
    int index() const { return m_index; }

    // "FullCurveId(Fir, Output, 2)"; types without a name and sides other than
    // 0 and 1 are printed as numbers.
    QString toString() const;
    // The translated name shown beside a curve; empty for types without one.
    QString displayName() const;
    // The stem of the curve's file name, followed by "_by_output" (side 1) or
    // "_by_input" (any other side); empty for the type None and unknown types.
    QString fileStem() const;
    // The acoustic totals: Net and Sum.
    bool isTotalCurve() const;
    // Curves of a filter rather than of an acoustic response: Iir, Fir,
    // NetFilter, MasterEq and RoomEq.
    bool isFilterCurve() const;

    bool operator==(const FullCurveId &other) const
    {
        return m_type == other.m_type && m_side == other.m_side && m_index == other.m_index;
    }
    bool operator!=(const FullCurveId &other) const { return !(*this == other); }

private:
    qint32 m_type = None;
    qint32 m_side = InputSide;
    qint32 m_index = -1;
};

// ((index + 10 side) XOR type) XOR seed.
uint qHash(const FullCurveId &id, uint seed = 0);

// Its toString form.
QDebug operator<<(QDebug debug, const FullCurveId &id);

// Registers the meta type "Pxl::FullCurveId" once; safe to call often.
void registerFullCurveIdMetaType();

} // namespace Pxl

Q_DECLARE_METATYPE(Pxl::FullCurveId)
