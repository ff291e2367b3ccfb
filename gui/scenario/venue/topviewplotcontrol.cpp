/*
 * Builds the strip of controls over the canvas, wraps it into rows, and turns the user's choices
 * into simulation settings and signals. A chosen band type refills the band list; a chosen band is
 * converted to a run of grid points and set on the simulation. The three mode buttons act as one
 * exclusive choice, with m_guard holding back the announcements of intermediate states. Canvas
 * resizes arrive through an event filter and rearrange the rows; the simulation's own switch is
 * followed back into the signal box.
 */
#include "scenario/venue/topviewplotcontrol.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "common/editors/formutils.h"
#include "common/inputs/wholeitemscombobox.h"
#include "common/styleparams/globalstyleparams.h"
#include "scenario/venue/venuebuttons.h"
#include "common/utils/uiscaler.h"
#include "pxa/dsp/fractionaloctavebands.h"
#include "pxa/tables/din.h"
#include "scenario/venue/venuesimulation.h"

namespace {

QPushButton *topControlButton(QWidget *parent, const char *name, const QString &tip, const QString &blockPos,
                              const QString &icon, const QString &fallbackText, bool checkable)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setProperty("blockPos", blockPos);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedSize(PxaGui::UiScaler::size(QSize(20, 20)));
    button->setCheckable(checkable);
    setVenueButtonIcon(button, icon, fallbackText);
    return button;
}

QComboBox *topControlCombo(QWidget *parent, const char *name)
{
    auto *box = new WholeItemsComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumHeight(20);
    box->setFixedHeight(PxaGui::UiScaler::px(20));
    return box;
}

} // namespace

TopViewPlotControl::TopViewPlotControl(VenueSimulation *simulation, QWidget *parent)
    : PlotControl(parent)
    , m_simulation(simulation)
{
    setObjectName(QStringLiteral("TopViewPlotControl"));
    setWindowTitle(QStringLiteral("Form"));
    // The parts of the strip in rows as wide as the canvas allows
    // (arrangeWithin): one row where there is room.
    m_rows = new QVBoxLayout(this);
    m_rows->setObjectName(QStringLiteral("horizontalLayout"));
    // The control takes the layout's size hint as its fixed size, so it grows and shrinks with its
    // rows.
    m_rows->setSizeConstraint(QLayout::SetFixedSize);
    QMargins margins = m_rows->contentsMargins();
    margins.setTop(5);
    m_rows->setContentsMargins(margins);

    auto *zoom = new QWidget(this);
    zoom->setObjectName(QStringLiteral("zoomButtons"));
    auto *zoomLayout = new QHBoxLayout(zoom);
    zoomLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(0);
    m_zoomIn = topControlButton(this, "zoomInButton", tr("Zoom In"), tr("left"), QStringLiteral("zoom_in"), QStringLiteral("+"), false);
    m_zoomOut =
        topControlButton(this, "zoomOutButton", tr("Zoom Out"), tr("centre"), QStringLiteral("zoom_out"), QStringLiteral("-"), false);
    m_fit = topControlButton(this, "fitToScenarioButton", tr("Fit to Scenario"), tr("right"),
                             QStringLiteral("zoom_to_fit"), QStringLiteral("[ ]"), false);
    // Adding the buttons to this layout makes them children of the zoom widget, so arrangeWithin()
    // moves the three as one part.
    zoomLayout->addWidget(m_zoomIn);
    zoomLayout->addWidget(m_zoomOut);
    zoomLayout->addWidget(m_fit);

    m_signalBox = topControlCombo(this, "signalBox");
    m_bandSelector = topControlCombo(this, "bandSelectorBox");
    m_bandSelector->setToolTip(tr("Input Signal"));
    m_bandType = topControlCombo(this, "bandTypeBox");

    auto *modes = new QWidget(this);
    modes->setObjectName(QStringLiteral("modeButtons"));
    auto *modeLayout = new QHBoxLayout(modes);
    modeLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(0);
    m_move = topControlButton(this, "moveButton", tr("Move Object <small>Ctrl</small>"), tr("left"),
                              QStringLiteral("hand32"), QStringLiteral("M"), true);
    m_modify = topControlButton(this, "modifyButton", tr("Modify Object <small>Alt</small>"), tr("centre"),
                                QStringLiteral("cursor_modify32"), QStringLiteral("E"), true);
    m_select = topControlButton(this, "selectButton", tr("Select Objects <small>Shift</small>"), tr("right"),
                                QStringLiteral("arrowplus"), QStringLiteral("S"), true);
    modeLayout->addWidget(m_move);
    modeLayout->addWidget(m_modify);
    modeLayout->addWidget(m_select);
    m_parts = {zoom, m_signalBox, m_bandSelector, m_bandType, modes};

    // The order of the entries must follow Pxa::Din::BandType, because the index of the box is
    // cast to that type.
    m_bandType->addItems({tr("broadband"), tr("3 octaves"), tr("octave"), tr("third"), tr("1/6 octave"),
                          tr("1/12 octave"), tr("1/24 octave")});
    m_bandType->setCurrentIndex(Pxa::Din::TwelfthOctave);
    // No signal is connected yet, so the handlers do not run for these first selections: the
    // centre is stored and the band applied by hand. Band 77 of the twelfth octaves covers grid
    // points 24 to 26.
    fillFrequencyBandCombo(m_bandSelector, Pxa::Din::TwelfthOctave, -1.0);
    m_bandSelector->setCurrentIndex(77);
    m_bandSelector->setMinimumContentsLength(Pxa::Din::bandNameWidth);
    m_bandCentre = Pxa::Din::bandCentreFrequency(Pxa::Din::TwelfthOctave, m_bandSelector->currentIndex());
    applyFrequencyBand();

    // The item data, not the index, carries the state: 1 is off, 2 is on. followSimulationSwitch()
    // looks the entry up by the same values.
    m_signalBox->addItem(tr("Simulation Off"), 1);
    m_signalBox->addItem(tr("Simulation On"), 2);
    m_signalBox->setCurrentIndex(0);

    connect(m_signalBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (m_simulation)
            m_simulation->setSimulationEnabled(m_signalBox->currentData().toInt() != 1);
    });
    connect(m_move, &QPushButton::toggled, this, [this](bool on) { onModeToggled(m_move, on); });
    connect(m_modify, &QPushButton::toggled, this, [this](bool on) { onModeToggled(m_modify, on); });
    connect(m_select, &QPushButton::toggled, this, [this](bool on) { onModeToggled(m_select, on); });
    connect(m_zoomIn, &QPushButton::clicked, this, &TopViewPlotControl::zoomInRequested);
    connect(m_zoomOut, &QPushButton::clicked, this, &TopViewPlotControl::zoomOutRequested);
    connect(m_fit, &QPushButton::clicked, this, &TopViewPlotControl::fitToScenarioRequested);
    connect(m_bandType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TopViewPlotControl::onBandTypeChanged);
    connect(m_bandSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TopViewPlotControl::onBandChanged);
    if (m_simulation)
        connect(m_simulation, &VenueSimulation::inputSignalChanged, this,
                &TopViewPlotControl::followSimulationSwitch);
    arrangeWithin(QWIDGETSIZE_MAX);
    // Before the control places itself in the resized canvas (event filters
    // run the latest installed first).
    if (parent)
        parent->installEventFilter(this);
}

bool TopViewPlotControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        arrangeWithin(parentWidget()->width() - 2 * edgeMargin);
    return PlotControl::eventFilter(watched, event);
}

// Works out the row of each part first and rebuilds the layouts only when that differs from
// m_rowOf. With room 300, spacing 6 and parts 60, 120 and 150 wide, the first two fill 60 + 6 +
// 120 = 186; the third would need 342 and opens row 1.
void TopViewPlotControl::arrangeWithin(int width)
{
    const QMargins margins = m_rows->contentsMargins();
    const int room = width - margins.left() - margins.right();
    const int spacing = std::max(0, m_rows->spacing());
    // Each part goes into the current row while it fits, else into a new one.
    QVector<int> rowOf;
    int row = 0;
    int used = 0;
    for (QWidget *part : qAsConst(m_parts)) {
        const int needed = part->sizeHint().width();
        // A part wider than the whole room still gets a row: used is 0 at the start of a row, so
        // no empty row is left before it.
        if (used > 0 && used + spacing + needed > room) {
            ++row;
            used = 0;
        }
        used += (used > 0 ? spacing : 0) + needed;
        rowOf.append(row);
    }
    if (rowOf == m_rowOf)
        return;
    m_rowOf = rowOf;
    // Deletes only the row layouts and their items. The widgets stay children of the control and
    // are put into new rows below.
    while (QLayoutItem *item = m_rows->takeAt(0))
        delete item;
    QHBoxLayout *current = nullptr;
    for (int i = 0; i < m_parts.size(); ++i) {
        if (!current || rowOf.at(i) != rowOf.at(i - 1)) {
            current = new QHBoxLayout;
            current->setSpacing(spacing);
            m_rows->addLayout(current);
        }
        current->addWidget(m_parts.at(i));
        // Each part keeps its own width; a shorter row leaves the rest empty.
        if (i + 1 == m_parts.size() || rowOf.at(i + 1) != rowOf.at(i))
            current->addStretch(1);
    }
    // Applies the new size now instead of at the next layout event, so the control has its final
    // size when it is placed in the canvas.
    m_rows->activate();
}

int TopViewPlotControl::oneRowWidth() const
{
    const QMargins margins = m_rows->contentsMargins();
    const int spacing = std::max(0, m_rows->spacing());
    int width = margins.left() + margins.right();
    for (int i = 0; i < m_parts.size(); ++i)
        width += (i > 0 ? spacing : 0) + m_parts.at(i)->sizeHint().width();
    return width;
}

int TopViewPlotControl::rowCount() const
{
    return m_rowOf.isEmpty() ? 0 : m_rowOf.last() + 1;
}

void TopViewPlotControl::setMode(Pxl::Orv::UiMode mode)
{
    // The guard silences the toggled signals of the three buttons, and one announcement follows.
    // It is sent even when no button changed, so a receiver must cope with hearing the current
    // mode again.
    m_guard = true;
    m_move->setChecked(mode == Pxl::Orv::MoveMode);
    m_modify->setChecked(mode == Pxl::Orv::ModifyMode);
    m_select->setChecked(mode == Pxl::Orv::SelectMode);
    m_guard = false;
    emitModeChanged();
}

void TopViewPlotControl::emitModeChanged()
{
    if (m_guard)
        return;
    if (m_move->isChecked())
        emit modeChanged(Pxl::Orv::MoveMode);
    else if (m_modify->isChecked())
        emit modeChanged(Pxl::Orv::ModifyMode);
    else if (m_select->isChecked())
        emit modeChanged(Pxl::Orv::SelectMode);
    else
        emit modeChanged(Pxl::Orv::DefaultMode);
}

// Checking a button unchecks the other two under the guard, so going from move to modify announces
// only ModifyMode. Unchecking the active button leaves none checked and announces DefaultMode.
void TopViewPlotControl::onModeToggled(QPushButton *button, bool checked)
{
    if (checked) {
        // setMode() may already hold the guard; setting it to false here would let its remaining
        // buttons announce.
        const bool wasGuarded = m_guard;
        m_guard = true;
        for (QPushButton *other : {m_move, m_modify, m_select}) {
            if (other != button)
                other->setChecked(false);
        }
        m_guard = wasGuarded;
    }
    emitModeChanged();
}

void TopViewPlotControl::onBandTypeChanged(int type)
{
    fillFrequencyBandCombo(m_bandSelector, Pxa::Din::BandType(type), m_bandCentre);
}

void TopViewPlotControl::onBandChanged(int band)
{
    // An emptied combo box reports -1. Ignoring it keeps m_bandCentre, which onBandTypeChanged()
    // passes to the refill.
    if (band < 0)
        return;
    m_bandCentre = Pxa::Din::bandCentreFrequency(Pxa::Din::BandType(m_bandType->currentIndex()), band);
    applyFrequencyBand();
}

// Below broadband, both edge points belong to a band, so neighbours share one: third octave band
// 16 starts at 8 * 16 - 132 = -4 and has 9 points, -4 to 4 with 1 kHz (k = 0) in the middle, and
// band 17 starts at 4. An unknown type gives an empty run.
std::pair<int, int> TopViewPlotControl::bandGridPoints(int bandType, int band)
{
    switch (bandType) {
    case Pxa::Din::Broadband:
        return {241, band - 132};
    case Pxa::Din::ThreeOctaves:
        return {73, 72 * band - 108};
    case Pxa::Din::Octave:
        return {25, 24 * band - 132};
    case Pxa::Din::Third:
        return {9, 8 * band - 132};
    case Pxa::Din::SixthOctave:
        return {5, 4 * band - 128};
    case Pxa::Din::TwelfthOctave:
        return {3, 2 * band - 130};
    case Pxa::Din::TwentyFourthOctave:
        return {2, band - 131};
    default:
        return {0, band - 132};
    }
}

void TopViewPlotControl::applyFrequencyBand()
{
    if (!m_simulation)
        return;
    const auto points = bandGridPoints(m_bandType->currentIndex(), m_bandSelector->currentIndex());
    m_simulation->setFrequencyBand(Pxa::FractionalOctaveBands(points.first, points.second, 24));
}

void TopViewPlotControl::followSimulationSwitch()
{
    // Called only through the connection made when there is a simulation, hence no null test.
    // Setting the box runs its handler, which hands the simulation the state it already has; an
    // unchanged index emits nothing.
    const int wanted = m_simulation->isSimulationEnabled() ? 2 : 1;
    const int index = m_signalBox->findData(wanted);
    if (index >= 0)
        m_signalBox->setCurrentIndex(index);
}
