#include "designer/editors/eqeditor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/models/abstracttreetablemodel.h"
#include "common/models/eqtablemodel.h"
#include "common/plots/eqgui.h"
#include "common/views/eqtabledelegate.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "pxa/preset/dpreset.h"

EqEditor::EqEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EqEditor"));
    setWindowTitle(tr("Form"));
    resize(400, 265);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 5);

    m_plot = new EqGui(this);
    m_plot->setObjectName(QStringLiteral("eqGui"));
    m_plot->setMaximumHeight(300);
    m_plot->setAxisScale(QwtPlot::yLeft, -20, 20);
    layout->addWidget(m_plot);

    m_table = new FixedRelativeColumnSizeTableView(this);
    m_table->setObjectName(QStringLiteral("eqTableView"));
    m_table->setMinimumHeight(100);
    m_table->setItemDelegate(new EqTableDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->horizontalHeader()->setMinimumSectionSize(20);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(25);
    layout->addWidget(m_table);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/resources/mono/plus32.png")), tr("Add EQ"), this);
    m_addButton->setObjectName(QStringLiteral("addEqButton"));
    m_copyButton = new QPushButton(tr("Copy to siblings..."), this);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_copyButton);
    layout->addLayout(buttons);
    connect(m_addButton, &QPushButton::clicked, this, &EqEditor::addElement);
}

void EqEditor::setUp(Pxa::DPreset *preset, AbstractTreeTableModel *model, const QString &elementName,
                     const Pxa::TIAddr &baseAddress, bool copyAllowed)
{
    m_preset = preset;
    m_model = model;
    m_baseAddress = baseAddress;
    m_table->setModel(model);
    m_addButton->setText(tr("Add %1").arg(elementName));
    if (auto *eqModel = qobject_cast<EqTableModel *>(model))
        m_plot->setModel(eqModel);
    else
        m_plot->hide();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EqEditor::updateButtons);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EqEditor::updateButtons);
    connect(model, &QAbstractItemModel::modelReset, this, &EqEditor::updateButtons);
    m_copyButton->setVisible(copyAllowed);
    model->setPreset(preset, baseAddress);
    updateButtons();
}

void EqEditor::setBaseAddress(const Pxa::TIAddr &address)
{
    if (address == m_baseAddress)
        return;
    m_baseAddress = address;
    if (m_model)
        m_model->setPreset(m_preset, address);
}

void EqEditor::setColumnProportions(const QList<double> &proportions)
{
    if (proportions == m_proportions)
        return;
    m_proportions = proportions;
    m_table->setRelativeColumnSizes(QVector<double>(proportions.begin(), proportions.end()));
}

void EqEditor::addElement()
{
    if (m_model && m_model->canAddElement())
        m_model->addElement();
}

void EqEditor::updateButtons()
{
    if (m_baseAddress.isEmpty() || !m_model)
        return;
    m_addButton->setEnabled(m_model->canAddElement());
}
