/*
 * Edits a delay whose own value is m_value, an unsigned count of 1/192 ms; the spin box holds only
 * its conversion into the chosen unit. An edit of the box runs through fromShown in onBoxChanged
 * to valueChanged. A change of unit redraws the box and the sum from the stored counts with the
 * box's signals blocked, so it is no edit. While a custom-controller delay is shown, the box
 * displays that count and m_value waits behind it.
 */
#include "common/editors/delay192editor.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

#include "common/editors/speedofsound.h"
#include "common/utils/guiutils.h"

namespace PxaGui {

namespace {

// 192 counts per millisecond times 1000.
constexpr double unitsPerSecond = 192000.0;

} // namespace

Delay192Editor::Delay192Editor(QWidget *parent)
    : AbstractPresetValueEditor(parent)
    , m_box(new QDoubleSpinBox(this))
    , m_selector(new QComboBox(this))
    , m_sumLabel(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_box);
    layout->addWidget(m_selector);
    layout->addSpacing(3);
    layout->addWidget(m_sumLabel);

    m_box->setProperty("blockPos", QStringLiteral("left"));
    m_selector->setProperty("blockPos", QStringLiteral("right"));
    m_box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // valueChanged comes when an entry is finished, not after each typed digit.
    m_box->setKeyboardTracking(false);
    const QFontMetricsF metrics(QApplication::font(m_box));
    // One fixed width whatever the unit, so the layout does not move when the decimals change.
    m_box->setFixedWidth(qRound(metrics.horizontalAdvance(QStringLiteral("999999,9")) + 30.0));
    m_sumLabel->hide();

    m_model = new D192UnitSelectorModel(D192UnitSelectorModel::allUnits(), this);
    m_selector->setModel(m_model);
    // The model's first row is milliseconds, like the initial m_unit, so the box can be set up
    // here before the signals are connected.
    deriveBox();
    connect(m_selector, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Delay192Editor::onUnitChanged);
    connect(m_box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &Delay192Editor::onBoxChanged);
}

// At 20 °C sound travels at about 343.21 m/s, so 1920 counts, which are 0.01 s, show as 10 ms,
// 3.432 m, 3432 mm, 11.26 ft or 480 samples at 48 kHz.
double Delay192Editor::toShown(double internal, Unit unit, bool floorSamples) const
{
    const double seconds = internal / unitsPerSecond;
    const double c = speedOfSound(m_temperature);
    switch (unit) {
    case D192UnitSelectorModel::Mm:
        return seconds * c * 1000.0;
    case D192UnitSelectorModel::M:
        return seconds * c;
    case D192UnitSelectorModel::Ft:
        return seconds * c / metresPerFoot;
    case D192UnitSelectorModel::SamplesCurrent: {
        // One sample at 48 kHz is 4 counts: 1923 counts give 480.75 and, floored, 480 whole
        // samples.
        const double samples = internal * m_sampleRate / unitsPerSecond;
        return floorSamples ? std::floor(samples) : samples;
    }
    case D192UnitSelectorModel::Samples192:
        return internal;
    case D192UnitSelectorModel::Ms:
    default:
        return seconds * 1000.0;
    }
}

// Rounds to the nearest count, since a shown number carries only the unit's decimals: 3.432 m at
// 20 °C gives 1919.92 and thus 1920 again. Internal units are cut to a whole number instead.
quint32 Delay192Editor::fromShown(double shown, Unit unit) const
{
    const double c = speedOfSound(m_temperature);
    double internal = 0.0;
    switch (unit) {
    case D192UnitSelectorModel::Mm:
        internal = std::round(shown / (c * 1000.0) * unitsPerSecond);
        break;
    case D192UnitSelectorModel::M:
        internal = std::round(shown / c * unitsPerSecond);
        break;
    case D192UnitSelectorModel::Ft:
        internal = std::round(shown * metresPerFoot / c * unitsPerSecond);
        break;
    case D192UnitSelectorModel::SamplesCurrent:
        internal = std::round(shown * unitsPerSecond / m_sampleRate);
        break;
    case D192UnitSelectorModel::Samples192:
        internal = std::trunc(shown);
        break;
    case D192UnitSelectorModel::Ms:
    default:
        internal = std::round(shown / 1000.0 * unitsPerSecond);
        break;
    }
    // The count is unsigned: nothing below zero.
    return internal > 0.0 ? static_cast<quint32>(internal) : 0u;
}

void Delay192Editor::setValue(const QVariant &value)
{
    m_value = value.toUInt();
    // The new value is kept and appears once setCusConDelay ends the other display.
    if (m_cusConShown)
        return;
    m_box->setValue(toShown(m_value, m_unit));
}

void Delay192Editor::setCusConDelay(quint32 delay, bool shown)
{
    m_cusConDelay = delay;
    m_cusConShown = shown;
    m_box->setReadOnly(shown);
    showValue();
}

void Delay192Editor::showValue()
{
    // Only what the box shows changes here: no edit of the own value.
    const QSignalBlocker blocker(m_box);
    // Range and decimals come first because the box clamps and rounds what it is given. This also
    // takes back a maximum raised for an earlier custom-controller total.
    deriveBox();
    if (!m_cusConShown) {
        m_box->setValue(toShown(m_value, m_unit));
        return;
    }
    // The total may lie beyond the own value's range; it is shown as it is.
    const double shown = toShown(m_cusConDelay, m_unit);
    if (shown > m_box->maximum())
        m_box->setMaximum(shown);
    m_box->setValue(shown);
}

void Delay192Editor::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    deriveBox();
}

double Delay192Editor::value() const
{
    return double(m_value);
}

void Delay192Editor::setUnits(const QList<Unit> &units)
{
    D192UnitSelectorModel *old = m_model;
    m_model = new D192UnitSelectorModel(units, this);
    m_selector->setModel(m_model);
    delete old;
    // The current row may now stand for another unit; if the unit is unchanged, this returns at
    // once.
    onUnitChanged();
}

void Delay192Editor::setOverflow(bool overflow)
{
    setBoolStyleProperty(m_box, "isOverflow", overflow);
}

void Delay192Editor::setSum(quint32 sum, bool shown)
{
    if (shown)
        m_sum = sum;
    m_sumShown = shown;
    refreshSum();
}

void Delay192Editor::setTemperature(double celsius)
{
    m_temperature = celsius;
    const QSignalBlocker blocker(m_box);
    deriveBox();
}

void Delay192Editor::onUnitChanged()
{
    const QVariant data = m_selector->currentData(Qt::UserRole);
    int code = 0;
    // Rows of D192UnitSelectorModel carry the enum; a plain integer is accepted too. No data, as
    // with an empty unit list, gives 0 and so milliseconds.
    if (data.userType() == qMetaTypeId<Unit>()) {
        code = int(data.value<Unit>());
    } else {
        bool ok = false;
        code = data.toInt(&ok);
        if (!ok)
            code = 0;
    }
    const Unit unit = code >= 0 && code <= 5 ? Unit(code) : D192UnitSelectorModel::Ms;
    if (unit == m_unit)
        return;
    m_unit = unit;
    showValue();
    refreshSum();
}

void Delay192Editor::onBoxChanged(double shown)
{
    if (m_cusConShown)
        return;
    m_value = fromShown(shown, m_unit);
    emit valueChanged(m_value);
}

void Delay192Editor::deriveBox()
{
    // Decimals go first: the box rounds its range to them, so at 0 decimals a limit of 3.432 m
    // would become 3.
    m_box->setDecimals(D192UnitSelectorModel::decimals(m_unit));
    m_box->setSingleStep(D192UnitSelectorModel::singleStep(m_unit));
    m_box->setRange(toShown(m_minimum, m_unit, false), toShown(m_maximum, m_unit, false));
}

void Delay192Editor::refreshSum()
{
    m_sumLabel->setVisible(m_sumShown);
    const QString number = QString::number(toShown(m_sum, m_unit), 'f', D192UnitSelectorModel::decimals(m_unit));
    m_sumLabel->setText(tr("\u03a3 %1 %2").arg(number, m_selector->currentText()));
}

} // namespace PxaGui
