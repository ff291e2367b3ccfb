/*
 * Shows and edits an EQ through one scratch preset that the plot and the table share by way of a
 * single model. A user's change lands in the preset, whose valueChanged leads to
 * onScratchValueChanged and on to valueEdited. setValue takes the other direction and writes into
 * the preset while m_guard is set, so nothing is sent back.
 */
#include "cuscon/controls/ctleq.h"

#include <QHeaderView>

#include "common/plots/eqgui.h"
#include "common/models/eqtablemodel.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/views/styledeqtabledelegate.h"
#include "pxa/cuscon/cusconeqvalue.h"
#include "pxa/cuscon/cusconvaluecodec.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/deviceconfigrepo.h"
#include "pxa/repo/presetfunctions.h"

namespace CusConUI {

CtlEq::CtlEq(const Pxa::DeviceConfigRepo *deviceConfigRepo, int numberOfBands, QWidget *panel)
    : AbstractControl(panel)
    , m_repo(deviceConfigRepo)
{
    const Pxa::TIAddr firstInput = Pxa::inputAddress(0);
    // Without a repo there is no preset; the widgets are still made, but setValue and
    // onScratchValueChanged then do nothing.
    if (deviceConfigRepo)
        m_preset.reset(deviceConfigRepo->createPreset(Pxa::CusConValueCodec::ValuePresetTypeId));
    if (m_preset)
        m_preset->setChildCount(firstInput, QStringLiteral("eq"), numberOfBands);

    m_plot = new EqGui(panel);
    m_plot->setObjectName(QStringLiteral("eqPlot"));
    m_plot->setAxisScale(QwtPlot::yLeft, -20, 20);
    m_plot->setMinimumHeight(150);
    m_plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);

    m_table = new FixedRelativeColumnSizeTableView(panel);
    m_table->setObjectName(QStringLiteral("eqTable"));
    // Shares of the table width for five columns; they add up to 1.
    m_table->setRelativeColumnSizes({0.1, 0.32, 0.24, 0.17, 0.17});
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_table->setProperty("hasHeader", true);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setMinimumSectionSize(20);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(25);
    auto *delegate = new StyledEqTableDelegate(m_table);
    m_table->setItemDelegate(delegate);

    m_model = new EqTableModel(this);
    m_model->setPreset(m_preset.get(), firstInput);
    m_table->setModel(m_model);
    m_plot->setModel(m_model);
    // Hovering works both ways: the table highlights a band in the plot, and the plot highlights a
    // row in the table.
    connect(delegate, &StyledEqTableDelegate::elementHovered, m_plot, &EqGui::setHighlightedBand);
    connect(m_plot, &EqGui::eqHovered, m_model, &EqTableModel::setHighlightedRow);

    if (m_preset)
        connect(m_preset.get(), &Pxa::DPreset::valueChanged, this, &CtlEq::onScratchValueChanged);
}

// As a child of this object the model would be deleted only in the QObject destructor, after
// m_preset has been freed.
CtlEq::~CtlEq()
{
    // The model and the views hold the preset; they go first.
    delete m_model;
    m_model = nullptr;
}

void CtlEq::onScratchValueChanged()
{
    if (m_guard || !m_preset)
        return;
    // Reads the whole preset back, so a change to one band sends all of them.
    emit valueEdited(QVariant::fromValue(Pxa::cusConEqFromPreset(*m_preset)));
}

void CtlEq::setValue(const QVariant &value)
{
    // Asks for exactly this type, without conversion. Any other value, like an EQ without bands,
    // leaves the displayed curve as it is.
    if (!m_preset || !m_repo || value.userType() != qMetaTypeId<Pxa::CusConEqValue>())
        return;
    const Pxa::CusConEqValue eq = value.value<Pxa::CusConEqValue>();
    if (eq.bandCount() == 0)
        return;
    std::unique_ptr<Pxa::DPreset> built(Pxa::cusConEqToPreset(eq, *m_repo));
    if (!built)
        return;
    // The copy may raise valueChanged, which arrives at once in onScratchValueChanged and must not
    // look like an edit.
    m_guard = true;
    m_preset->copyFrom(*built, true);
    m_guard = false;
}

QList<AbstractControl::PlacedWidget> CtlEq::widgets() const
{
    return {{m_plot, 1}, {m_table, 1}};
}

void CtlEq::setEnabled(bool enabled)
{
    m_plot->setEnabled(enabled);
    m_table->setEnabled(enabled);
}

} // namespace CusConUI
