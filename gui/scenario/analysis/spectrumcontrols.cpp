/*
 * Fills a combo box with consecutive band types, keeps each type's integer value as the item's
 * data, and reports a choice as an optional band type. The state lives in the box alone:
 * currentBandType() decodes the current item, and the change handler emits what it returns.
 */
#include "scenario/analysis/spectrumcontrols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>

#include "common/inputs/wholeitemscombobox.h"
#include "common/utils/uiscaler.h"

SpectrumControls::SpectrumControls(QWidget *parent) : PlotControl(parent), m_box(new WholeItemsComboBox(this))
{
    setObjectName(QStringLiteral("SpectrumControls"));
    resize(130, 47);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_box->setObjectName(QStringLiteral("bandTypeBox"));
    m_box->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(m_box);
    m_box->setFixedHeight(PxaGui::UiScaler::px(20));
    for (int type = Pxa::Din::ThreeOctaves; type <= Pxa::Din::TwentyFourthOctave; ++type)
        m_box->addItem(QIcon(), Pxa::Din::bandTypeName(Pxa::Din::BandType(type)), type);
    // Connected after the filling, so adding the items emits nothing. The selection below can
    // emit, but no outside receiver can be connected during construction; an owner reads the
    // initial type through currentBandType().
    connect(m_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SpectrumControls::onBandTypeBoxChanged);
    m_box->setCurrentIndex(m_box->findData(int(Pxa::Din::TwelfthOctave)));
}

std::pair<Pxa::Din::BandType, bool> SpectrumControls::currentBandType() const
{
    bool ok = false;
    int type = m_box->currentData().toInt(&ok);
    if (!ok)
        type = 0;
    // Data of -1 gives type 0, not engaged.
    return {Pxa::Din::BandType(std::max(type, 0)), type >= 0};
}

void SpectrumControls::setBandTypeEnabled(bool enabled)
{
    if (m_box->isEnabled() != enabled)
        m_box->setEnabled(enabled);
}

void SpectrumControls::onBandTypeBoxChanged()
{
    const auto [type, engaged] = currentBandType();
    emit bandTypeSelected(engaged ? std::optional<Pxa::Din::BandType>(type) : std::nullopt);
}
