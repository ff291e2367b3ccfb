/*
 * Maps the parameters of EQ bands, the children tagged "eq", to five columns and adds what is
 * special to them: short type names, frequencies in kilo units and cells disabled by filter type.
 * Other reads and the writes go through AbstractTreeTableModel. The signal eqEffectivelyChanged
 * tells listeners when the resulting sound curve may differ, and filterForEqRow() turns a row into
 * a filter using model roles alone.
 */
#include "common/models/eqtablemodel.h"

#include <QLocale>
#include <QSize>

#include "pxa/dsp/biquadfilter.h"
#include "pxa/dsp/biquadparam.h"
#include "pxa/dsp/bypassfilter.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace {

// The order must match the column constants, as columnTag() indexes this array by column.
const char *const eqColumnTags[EqTableModel::ColumnCount] = {"active", "eqtype", "frequency", "gain", "quality"};

// Indexed by the numeric filter type, so the order must follow the type codes.
const char *const eqTypeShortNames[] = {QT_TRANSLATE_NOOP("EqTableModel", "LP6"),   QT_TRANSLATE_NOOP("EqTableModel", "LP12"),
                                        QT_TRANSLATE_NOOP("EqTableModel", "HP6"),   QT_TRANSLATE_NOOP("EqTableModel", "HP12"),
                                        QT_TRANSLATE_NOOP("EqTableModel", "Bell"),  QT_TRANSLATE_NOOP("EqTableModel", "LSH6"),
                                        QT_TRANSLATE_NOOP("EqTableModel", "LSH12"), QT_TRANSLATE_NOOP("EqTableModel", "HSH6"),
                                        QT_TRANSLATE_NOOP("EqTableModel", "HSH12"), QT_TRANSLATE_NOOP("EqTableModel", "AP6"),
                                        QT_TRANSLATE_NOOP("EqTableModel", "AP12")};
constexpr int eqTypeCount = int(sizeof(eqTypeShortNames) / sizeof(eqTypeShortNames[0]));

} // namespace

EqTableModel::EqTableModel(QObject *parent) : AbstractTreeTableModel(QStringLiteral("eq"), parent)
{
    // addElement() activates the new band before it ends the insertion, so listeners find the band
    // active when this fires.
    connect(this, &QAbstractItemModel::rowsInserted, this, &EqTableModel::eqEffectivelyChanged);
}

QString EqTableModel::eqTypeName(int type)
{
    if (type < 0 || type >= eqTypeCount)
        return QStringLiteral("?");
    return tr(eqTypeShortNames[type]);
}

// Gain has no meaning for low-pass, high-pass and all-pass types, nor quality for the types ending
// in 6. A bell uses both, while LowPass6 uses neither.
bool EqTableModel::isBandColumnEnabled(int type, int column)
{
    switch (column) {
    case GainColumn:
        return !(type == Pxa::LowPass6 || type == Pxa::LowPass12 || type == Pxa::HighPass6
                 || type == Pxa::HighPass12 || type == Pxa::Allpass6 || type == Pxa::Allpass12);
    case QualityColumn:
        return !(type == Pxa::LowPass6 || type == Pxa::HighPass6 || type == Pxa::LowShelf6
                 || type == Pxa::HighShelf6 || type == Pxa::Allpass6);
    default:
        return true;
    }
}

void EqTableModel::setShortTypeNames(bool shortNames)
{
    if (m_shortTypeNames == shortNames)
        return;
    m_shortTypeNames = shortNames;
    const int rows = rowCount();
    // The names appear in the type column alone, so the other columns need no refresh.
    if (rows > 0)
        emit dataChanged(index(0, TypeColumn), index(rows - 1, TypeColumn));
}

int EqTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QString EqTableModel::headerText(int column) const
{
    switch (column) {
    case TypeColumn:
        return tr("EQ-Type");
    case FrequencyColumn:
        return tr("Frequency");
    case GainColumn:
        return tr("Gain");
    case QualityColumn:
        return tr("Quality");
    default:
        return QString();
    }
}

QString EqTableModel::columnTag(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QString::fromLatin1(eqColumnTags[column]);
}

QPair<int, int> EqTableModel::columnRangeForTag(const QString &tag) const
{
    // The type decides whether gain and quality are enabled, so the whole row is refreshed.
    // columnCount() is virtual and takes in columns added by a subclass.
    if (tag == QLatin1String("eqtype"))
        return {0, columnCount() - 1};
    if (tag == QLatin1String("frequency"))
        return {FrequencyColumn, FrequencyColumn};
    if (tag == QLatin1String("gain"))
        return {GainColumn, GainColumn};
    if (tag == QLatin1String("quality"))
        return {QualityColumn, QualityColumn};
    if (tag == QLatin1String("active"))
        return {ActiveColumn, ActiveColumn};
    return {-1, -1};
}

// Judges an item by its tag and the type of the band that holds it. Items outside a band, and
// parameters other than gain and quality, stay enabled.
bool EqTableModel::isItemEnabled(const Pxa::TreeItem *item) const
{
    const Pxa::TreeItem *band = item->parentItem();
    if (!band || band->xmlTag() != QLatin1String("eq"))
        return true;
    const QString tag = item->xmlTag();
    const int column = tag == QLatin1String("gain") ? GainColumn : tag == QLatin1String("quality") ? QualityColumn : -1;
    if (column < 0)
        return true;
    return isBandColumnEnabled(band->childValue(QStringLiteral("eqtype")).toInt(), column);
}

QVariant EqTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && column < ColumnCount)
        return column == TypeColumn ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::SizeHintRole && column < ColumnCount) {
        static const int widths[ColumnCount] = {30, 110, 85, 55, 60};
        const int width = column == TypeColumn && m_shortTypeNames ? 60 : widths[column];
        return QSize(width, 20);
    }
    // From 1000 upwards the value is shown in thousands: with unit "Hz", 999 reads "999 Hz" and
    // 12500 reads "12.5 kHz" in an English locale. Editing still sees the unscaled value.
    if (column == FrequencyColumn && role == Qt::DisplayRole) {
        const Pxa::TreeItem *item = itemAt(index);
        if (!item)
            return QVariant();
        const double value = item->value().toDouble();
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString unit = item->description()->unit();
        if (value < 1000.0)
            return locale.toString(value, 'g', 6) + QLatin1Char(' ') + unit;
        return locale.toString(value / 1000.0, 'g', 6) + QStringLiteral(" k") + unit;
    }
    if (column == TypeColumn && m_shortTypeNames
        && (role == Qt::DisplayRole || role == Qt::EditRole || role == ValueListRole)) {
        // The list is the same for each row and needs no tree item.
        if (role == ValueListRole) {
            QStringList names;
            for (int type = 0; type < eqTypeCount; ++type)
                names << eqTypeName(type);
            return names;
        }
        const Pxa::TreeItem *item = itemAt(index);
        if (!item)
            return QVariant();
        const int type = item->value().toInt();
        // A type from a file beyond the known codes shows as its number.
        return type >= 0 && type < eqTypeCount ? eqTypeName(type) : QString::number(type);
    }
    return AbstractTreeTableModel::data(index, role);
}

bool EqTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Read before the write, because afterwards the cell would already show the new state.
    const bool wasActive = this->index(index.row(), ActiveColumn).data(Qt::DisplayRole).toBool();
    const bool written = AbstractTreeTableModel::setData(index, value, role);
    Q_UNUSED(written)
    if (index.isValid() && (role == Qt::EditRole || role == RawValueRole)) {
        // In the active column the requested state must differ from the former one. In other
        // columns the band must have been active: a new gain on an inactive band leaves the curve
        // as it was and signals nothing.
        if (index.column() == ActiveColumn ? wasActive != value.toBool() : wasActive)
            emit eqEffectivelyChanged();
    }
    return true;
}

// Reads raw values through the model interface, so display texts and short names play no part. An
// inactive band gives a bypass filter, and an unknown type gives null, which callers must test
// for.
std::unique_ptr<Pxa::Filter> filterForEqRow(const QAbstractItemModel *model, int row)
{
    auto raw = [&](int column) { return model->index(row, column).data(AbstractTreeTableModel::RawValueRole); };
    if (!raw(EqTableModel::ActiveColumn).toBool())
        return std::make_unique<Pxa::BypassFilter>(Pxa::FrequencyGrid::forSampleRate(48000.0));
    const int type = raw(EqTableModel::TypeColumn).toInt();
    if (type < Pxa::LowPass6 || type > Pxa::Allpass12)
        return nullptr;
    const double sampleRate = model->index(row, 0).data(AbstractTreeTableModel::SampleRateRole).toDouble();
    // Quality comes before gain here, the reverse of the column order.
    return Pxa::BiquadFilter::BiquadFilterFromValues(
        raw(EqTableModel::FrequencyColumn).toDouble(), type, raw(EqTableModel::QualityColumn).toDouble(),
        raw(EqTableModel::GainColumn).toDouble(), Pxa::FrequencyGrid::forSampleRate(sampleRate));
}
