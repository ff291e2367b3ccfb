/*
 * Turns a curve's identity into text for logs, plots and file names, and sorts curve types into
 * groups. The three text methods read one table, indexed by the type number, through a
 * bounds-checked lookup, so an unknown type gives a number or an empty string. The hash, the debug
 * output and the meta type registration let identities serve as hash keys, log arguments and
 * arguments of queued signals.
 */
#include "pxl/core/fullcurveid.h"

#include <QCoreApplication>

namespace Pxl {

namespace {

struct CurveTypeText
{
    const char *name;        // printed by toString; null prints the number
    const char *displayName; // translated; null shows nothing
    const char *outputStem;
    const char *inputStem;
};

// Must equal the context literal in the table's QT_TRANSLATE_NOOP entries, or translate finds no
// match and returns the source text.
const char *const kFullCurveIdContext = "Pxl::FullCurveId";

// Indexed by FullCurveId::Type, Measurement to None.
const CurveTypeText kCurveTypeTexts[] = {
    {"Measurement", QT_TRANSLATE_NOOP("Pxl::FullCurveId", "Measurement"), "iir_pre_fir_eq", "master_eq"},
    {"PreFir", nullptr, "iir_pre_fir_eq", "master_eq"},
    {"Iir", QT_TRANSLATE_NOOP("Pxl::FullCurveId", "IIR + Ch. EQ"), "iir_pre_fir_eq", "master_eq"},
    {"Fir", QT_TRANSLATE_NOOP("Pxl::FullCurveId", "FIR + Delay"), "fir", "fir"},
    {"Net", QT_TRANSLATE_NOOP("Pxl::FullCurveId", "Total"), "total", "total"},
    {"NetFilter", QT_TRANSLATE_NOOP("Pxl::FullCurveId", "Total Filter"), "total_filter", "total_filter"},
    {"Sum", QT_TRANSLATE_NOOP("Pxl::FullCurveId", "Total (w/o EQ)"), "total_without_master_eq",
     "total_without_master_eq"},
    {nullptr, "", "iir_pre_fir_eq", "master_eq"},
    {nullptr, QT_TRANSLATE_NOOP("Pxl::FullCurveId", "Master EQ"), "iir_pre_fir_eq", "master_eq"},
    {nullptr, QT_TRANSLATE_NOOP("Pxl::FullCurveId", "Room EQ"), "iir_pre_fir_eq", "master_eq"},
    {nullptr, nullptr, "iir_pre_fir_eq", "master_eq"},
    {nullptr, nullptr, nullptr, nullptr},
};

// The constructor of FullCurveId accepts any int as type, so the index is checked here: 11 gives
// the last row, 12 and -1 give null.
const CurveTypeText *curveTypeTextOf(int type)
{
    if (type < 0 || type >= int(sizeof kCurveTypeTexts / sizeof kCurveTypeTexts[0]))
        return nullptr;
    return &kCurveTypeTexts[type];
}

} // namespace

QString FullCurveId::toString() const
{
    const CurveTypeText *texts = curveTypeTextOf(m_type);
    const QString typeText = texts && texts->name ? QString::fromLatin1(texts->name) : QString::number(m_type);
    QString sideText;
    if (m_side == InputSide)
        sideText = QStringLiteral("Input");
    else if (m_side == OutputSide)
        sideText = QStringLiteral("Output");
    else
        sideText = QString::number(m_side);
    return QStringLiteral("FullCurveId(%1, %2, %3)").arg(typeText, sideText, QString::number(m_index));
}

QString FullCurveId::displayName() const
{
    const CurveTypeText *texts = curveTypeTextOf(m_type);
    if (!texts || !texts->displayName || !*texts->displayName)
        return QString();
    return QCoreApplication::translate(kFullCurveIdContext, texts->displayName);
}

QString FullCurveId::fileStem() const
{
    const CurveTypeText *texts = curveTypeTextOf(m_type);
    if (!texts || !texts->outputStem)
        return QString();
    // The index plays no part: (Fir, Output, 0) and (Fir, Output, 2) both give "fir_by_output".
    if (m_side == OutputSide)
        return QString::fromLatin1(texts->outputStem) + QLatin1String("_by_output");
    return QString::fromLatin1(texts->inputStem) + QLatin1String("_by_input");
}

bool FullCurveId::isTotalCurve() const
{
    return m_type == Net || m_type == Sum;
}

bool FullCurveId::isFilterCurve() const
{
    return m_type == Iir || m_type == Fir || m_type == NetFilter || m_type == MasterEq || m_type == RoomEq;
}

uint qHash(const FullCurveId &id, uint seed)
{
    // Index 2, side 1, type 3 gives 12 XOR 3 = 15 before the seed. Index 12 on side 0 collides
    // with it, which operator== resolves.
    return (uint(id.index() + 10 * id.side()) ^ uint(id.type())) ^ seed;
}

QDebug operator<<(QDebug debug, const FullCurveId &id)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << id.toString();
    return debug;
}

void registerFullCurveIdMetaType()
{
    static const int id = qRegisterMetaType<FullCurveId>("Pxl::FullCurveId");
    Q_UNUSED(id)
}

} // namespace Pxl
