/*
 * Offers the choice of a frequency band through two combo boxes and holds the centre frequency of
 * the chosen band. A change of type rebuilds the band list around the held frequency, then takes
 * the same path as a change of band, which updates the frequency and emits bandSelectionChanged.
 * Both box indices go straight into the Pxa::Din lookups, so the item order must match those
 * tables.
 */
#include "scenario/beamsteering/beamsteeringsideviewplotcontrol.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "pxa/tables/din.h"

namespace {

QComboBox *sideBandBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumSize(0, 20);
    box->setMaximumSize(QWIDGETSIZE_MAX, 20);
    return box;
}

} // namespace

BeamsteeringSideViewPlotControl::BeamsteeringSideViewPlotControl(QWidget *canvas) : PlotControl(canvas)
{
    setObjectName(QStringLiteral("BeamsteeringSideViewPlotControl"));
    setWindowTitle(QStringLiteral("Form"));
    resize(291, 36);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    QMargins margins = m_layout->contentsMargins();
    margins.setTop(5);
    m_layout->setContentsMargins(margins);
    m_bandSelector = sideBandBox(QStringLiteral("bandSelectorBox"), this);
    m_bandSelector->setToolTip(tr("Input Signal"));
    m_bandSelector->setMinimumContentsLength(Pxa::Din::bandNameWidth);
    m_bandType = sideBandBox(QStringLiteral("bandTypeBox"), this);
    m_layout->addWidget(m_bandSelector);
    m_layout->addWidget(m_bandType);

    m_bandType->addItems(Pxa::Din::bandTypeNames());
    m_bandType->setCurrentIndex(Pxa::Din::TwelfthOctave);
    m_bandSelector->addItems(Pxa::Din::bandNames(Pxa::Din::TwelfthOctave));
    // The twelfth-octave band around 2 kHz (labelled 2050 Hz).
    m_bandSelector->setCurrentIndex(77);
    // Set by hand because the boxes are not connected yet; connecting them after filling keeps the
    // setup from emitting bandSelectionChanged.
    m_frequency = Pxa::Din::bandCentreFrequency(Pxa::Din::TwelfthOctave, 77);
    connect(m_bandType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BeamsteeringSideViewPlotControl::refillBands);
    connect(m_bandSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BeamsteeringSideViewPlotControl::onBandChanged);
}

int BeamsteeringSideViewPlotControl::bandTypeIndex() const
{
    return m_bandType->currentIndex();
}

int BeamsteeringSideViewPlotControl::bandIndex() const
{
    return m_bandSelector->currentIndex();
}

void BeamsteeringSideViewPlotControl::refillBands()
{
    const double kept = m_frequency;
    const auto type = Pxa::Din::BandType(m_bandType->currentIndex());
    const QStringList names = Pxa::Din::bandNames(type);
    int index = 0;
    if (names.size() >= 2) {
        index = names.size() - 1;
        // The search relies on rising centres: the first one above the kept frequency ends it and
        // the band before is taken. With centres 1000, 2000 and 4000 and 2050 kept, it stops at
        // 4000 and picks 2000. If none is above, the last band stays selected.
        for (int i = 1; i < names.size(); ++i) {
            if (Pxa::Din::bandCentreFrequency(type, i) > kept) {
                index = i - 1;
                break;
            }
        }
    }
    {
        // One selection signal for the new list, not one per step of filling it.
        const QSignalBlocker blocker(m_bandSelector);
        m_bandSelector->clear();
        m_bandSelector->addItems(names);
        m_bandSelector->setCurrentIndex(names.isEmpty() ? -1 : index);
    }
    // The blocked box reported nothing, so the frequency is updated and the signal sent here, even
    // if the index is the same as before.
    onBandChanged(m_bandSelector->currentIndex());
}

void BeamsteeringSideViewPlotControl::onBandChanged(int index)
{
    // An empty list gives -1; the previous frequency stays and nothing is emitted.
    if (index < 0)
        return;
    m_frequency = Pxa::Din::bandCentreFrequency(Pxa::Din::BandType(m_bandType->currentIndex()), index);
    emit bandSelectionChanged();
}
