/*
 * Builds three linked combo boxes and turns their changes into areaChanged and bandChanged. Row 0
 * of the area box stands for all areas, and the two band boxes are shown only while it is current.
 * m_frequency keeps the centre frequency of the last valid band, and a change of band type hands
 * it to the refill of the band list. The slots are connected after the boxes are filled, so
 * construction emits neither signal.
 */
#include "scenario/beamsteering/areadistributionplotcontrol.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "common/editors/formutils.h"
#include "pxl/scenario/abstractpersistentobjectsmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "scenario/beamsteering/areasinsightplusextrarowproxymodel.h"

AreaDistributionPlotControl::AreaDistributionPlotControl(QAbstractItemModel *inSight, QWidget *canvas)
    : PlotControl(canvas)
{
    setObjectName(QStringLiteral("AreaDistributionPlotControl"));
    m_areas = new AreasInSightPlusExtraRowProxyModel(inSight, this);
    m_areaBox = new QComboBox(this);
    m_areaBox->setObjectName(QStringLiteral("areaBox"));
    m_areaBox->setModel(m_areas);
    m_areaBox->setModelColumn(2);
    m_areaBox->setMinimumContentsLength(23);
    m_bandBox = new QComboBox(this);
    m_bandBox->setObjectName(QStringLiteral("bandBox"));
    m_bandBox->setMinimumContentsLength(Pxa::Din::bandNameWidth);
    m_bandTypeBox = new QComboBox(this);
    m_bandTypeBox->setObjectName(QStringLiteral("bandTypeBox"));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_areaBox);
    layout->addWidget(m_bandBox);
    layout->addWidget(m_bandTypeBox);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_bandTypeBox->addItems(Pxa::Din::bandTypeNames());
    m_bandTypeBox->setCurrentIndex(Pxa::Din::Octave);
    fillFrequencyBandCombo(m_bandBox, Pxa::Din::Octave, m_frequency);
    // The octave band at 1 kHz.
    m_bandBox->setCurrentIndex(5);
    // An index of -1, a box without a current row, counts as all areas here, as it does in
    // currentArea().
    const bool allAreas = m_areaBox->currentIndex() <= 0;
    m_bandBox->setVisible(allAreas);
    m_bandTypeBox->setVisible(allAreas);
    // Set directly because onBandChanged is not connected yet; otherwise selectedFrequency() would
    // stay at -1.0 until the band is changed.
    m_frequency = Pxa::Din::bandCentreFrequency(Pxa::Din::Octave, m_bandBox->currentIndex());

    connect(m_areaBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AreaDistributionPlotControl::onAreaIndexChanged);
    connect(m_bandTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AreaDistributionPlotControl::onBandTypeChanged);
    connect(m_bandBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AreaDistributionPlotControl::onBandChanged);
}

Pxl::ListenerAreaObject *AreaDistributionPlotControl::currentArea() const
{
    const int row = m_areaBox->currentIndex();
    // Row 0 is the extra row and has no object behind it; -1 means no row is current.
    if (row <= 0)
        return nullptr;
    const QVariant object = m_areas->index(row, 0).data(Pxl::AbstractPersistentObjectsModel::ObjectRole);
    return qobject_cast<Pxl::ListenerAreaObject *>(object.value<Pxl::AbstractPersistentObject *>());
}

int AreaDistributionPlotControl::bandIndex() const
{
    return m_bandBox->currentIndex();
}

int AreaDistributionPlotControl::bandTypeIndex() const
{
    return m_bandTypeBox->currentIndex();
}

void AreaDistributionPlotControl::onAreaIndexChanged(int index)
{
    // The box falls to -1 when its current row is lost. Going back to row 0 calls this slot again
    // with 0, and that inner call shows the band boxes and emits areaChanged, so this one must
    // stop here.
    if (index < 0) {
        m_areaBox->setCurrentIndex(0);
        return;
    }
    m_bandBox->setVisible(index == 0);
    m_bandTypeBox->setVisible(index == 0);
    emit areaChanged(currentArea());
}

void AreaDistributionPlotControl::onBandTypeChanged()
{
    {
        // One band signal for the new list, not one per step of filling it.
        const QSignalBlocker blocker(m_bandBox);
        fillFrequencyBandCombo(m_bandBox, Pxa::Din::BandType(m_bandTypeBox->currentIndex()), m_frequency);
    }
    // The blocked refill did not reach this slot, and the new index may equal the old one, so the
    // frequency update and the signal are triggered by hand.
    onBandChanged(m_bandBox->currentIndex());
}

void AreaDistributionPlotControl::onBandChanged(int index)
{
    // An emptied list reports -1; the last frequency is kept.
    if (index < 0)
        return;
    const auto type = Pxa::Din::BandType(m_bandTypeBox->currentIndex());
    m_frequency = Pxa::Din::bandCentreFrequency(type, index);
    emit bandChanged(type, index);
}
