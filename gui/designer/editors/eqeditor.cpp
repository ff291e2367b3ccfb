/*
 * Shows the filter elements of one channel in a table, with a plot above it when the model is an
 * EqTableModel, and lets the user add elements or copy them to sibling channels. The constructor
 * only builds widgets; setUp brings the preset, model and address and makes the connections the
 * rest relies on. The views read either the source model or a filter proxy that setSpecialFilter
 * puts in front of it, while adding and highlighting work on source rows. Column widths are
 * computed in applyColumnProportions, which model changes, filter changes and viewport resizes
 * trigger again.
 */
#include "designer/editors/eqeditor.h"

#include "common/core/logcategories.h"
#include "common/models/abstracttreetablemodel.h"
#include "common/models/eqtablemodel.h"
#include "common/plots/eqgui.h"
#include "common/prompt/prompter.h"
#include "common/tables/windowstylesheets.h"
#include "common/views/eqtabledelegate.h"
#include "designer/editors/copyeqstosiblingsdialog.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <exception>

namespace {

const QString eqEditorSpecialTag = QStringLiteral("is-special");

// Keeps the rows whose element has the wanted "is-special" flag (a missing
// flag counts as false): the room EQ (special) or the master EQ elements.
class RoomEqFilterModel : public QSortFilterProxyModel
{
public:
    RoomEqFilterModel(AbstractTreeTableModel *source, bool wanted, QObject *parent)
        : QSortFilterProxyModel(parent), m_source(source), m_wanted(wanted)
    {
        setSourceModel(source);
        setDynamicSortFilter(true);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        const Pxa::TreeItem *element = m_source->elementItem(sourceRow);
        if (!element)
            return false;
        const Pxa::TreeItem *flag = element->findChild(eqEditorSpecialTag);
        return (flag && flag->value().toBool()) == m_wanted;
    }

private:
    AbstractTreeTableModel *m_source;
    bool m_wanted;
};

} // namespace

bool presetBoolValue(const Pxa::DPreset *preset, const Pxa::TIAddr &address, bool defaultValue)
{
    if (!preset || address.isEmpty() || !preset->exists(address))
        return defaultValue;
    const QVariant value = preset->value(address);
    if (!value.canConvert<bool>())
        return false;
    return value.toBool();
}

EqEditor::EqEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EqEditor"));
    setWindowTitle(QStringLiteral("Form"));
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

    m_table = new QTableView(this);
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
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(25);
    m_table->setStyleSheet(PxaGui::WindowStyleSheets::tableHover());
    // Column widths derive from the viewport's width, so eventFilter has to see the viewport's own
    // resizes, which the editor itself does not receive.
    m_table->viewport()->installEventFilter(this);
    layout->addWidget(m_table);

    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_buttonRow = buttons;
    m_addButton = new QPushButton(QIcon(QStringLiteral(":/resources/mono/plus32.png")), tr("Add EQ"), this);
    m_addButton->setObjectName(QStringLiteral("addEqButton"));
    m_copyButton = new QPushButton(QIcon(QStringLiteral(":/resources/mono/col-03151b/glitter32.png")),
                                   tr("Copy to siblings..."), this);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_copyButton);
    layout->addLayout(buttons);
}

EqEditor::~EqEditor()
{
    // The views let go of the models before the proxy goes.
    m_table->setModel(nullptr);
    m_plot->setModel(nullptr);
}

// Call this once, with a preset and a model that are not null: the connections are not undone, so
// a second call with the same objects would run handlers twice. Later moves to another channel go
// through setBaseAddress; the handlers read m_baseAddress when a signal arrives, so they follow
// such a move.
void EqEditor::setUp(Pxa::DPreset *preset, AbstractTreeTableModel *model, const QString &elementName,
                     const Pxa::TIAddr &baseAddress, bool copyAllowed)
{
    m_preset = preset;
    m_model = model;
    m_elementName = elementName;
    m_baseAddress = baseAddress;
    m_table->setModel(model);

    m_addButton->setText(tr("Add %1").arg(elementName));

    // The model's type chooses the layout: an EqTableModel feeds the plot, while for another model
    // the plot is hidden and the channel's own "is-special" flag governs column 5.
    m_plotsModel = qobject_cast<EqTableModel *>(model) != nullptr;
    if (m_plotsModel) {
        m_plot->setModel(model);
        // The plot counts the rows it shows; the model highlights its own.
        connect(m_plot, &EqGui::eqHovered, this, [this](int row) {
            if (!m_model)
                return;
            // Under a filter, plot row 0 may be source row 3, so the row is mapped back before
            // highlighting. A negative row is passed on as it is.
            if (m_proxy && row >= 0)
                row = m_proxy->mapToSource(m_proxy->index(row, 0)).row();
            m_model->setHighlightedRow(row);
        });
    } else {
        m_plot->hide();
        updateSpecialColumn();
        connect(preset, &Pxa::DPreset::structureChanged, this, [this]() { updateSpecialColumn(); });
        connect(preset, &Pxa::DPreset::presetChanged, this, [this]() { updateSpecialColumn(); });
        connect(preset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
            if (address == m_baseAddress.child(eqEditorSpecialTag))
                updateSpecialColumn();
        });
    }

    // A band whose flag changes (by an edit anywhere) moves to the other view.
    connect(preset, &Pxa::DPreset::valueChanged, this, [this](const Pxa::TIAddr &address) {
        // An element's flag lies two levels below the base address (base, element, "is-special"),
        // whereas the channel's own flag lies one level below. The size check comes first so that
        // two parent steps are possible.
        if (m_proxy && address.size() >= 2 && address.lastTag() == eqEditorSpecialTag
            && address.parent().parent() == m_baseAddress)
            m_proxy->invalidate();
    });

    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(m_addButton, &QPushButton::clicked, this, &EqEditor::addElement);
    connect(model, &QAbstractItemModel::rowsInserted, this, &EqEditor::updateButtonStates);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EqEditor::updateButtonStates);
    connect(model, &QAbstractItemModel::modelReset, this, &EqEditor::updateButtonStates);
    // Columns appear with the first reset; they take their widths then.
    connect(model, &QAbstractItemModel::modelReset, this, &EqEditor::applyColumnProportions);
    // New bands and new values may need wider columns.
    connect(model, &QAbstractItemModel::rowsInserted, this, &EqEditor::applyColumnProportions);
    connect(model, &QAbstractItemModel::dataChanged, this, &EqEditor::applyColumnProportions);

    if (copyAllowed) {
        m_copyButton->setText(tr("Copy %1 to...").arg(elementName));
        connect(m_copyButton, &QPushButton::clicked, this, &EqEditor::openCopyDialog);
    } else {
        m_copyButton->hide();
    }

    model->setPreset(preset, baseAddress);
    updateButtonStates();
    applyColumnProportions();
}

void EqEditor::setBaseAddress(const Pxa::TIAddr &address)
{
    if (address == m_baseAddress)
        return;
    m_baseAddress = address;
    if (m_model)
        m_model->setPreset(m_preset, address);
    if (!m_plotsModel)
        updateSpecialColumn();
}

void EqEditor::setColumnProportions(const QList<double> &proportions)
{
    if (proportions == m_proportions)
        return;
    m_proportions = proportions;
    applyColumnProportions();
}

// Widths are found in two passes: each column first gets the larger of its share and its minimum,
// then any excess is taken back in proportion to what each column has above its minimum. With a
// width of 200, proportions 0.5, 0.25 and 0.25 and minima 40, 70 and 30, the first pass gives 100,
// 70 and 50. The excess of 20 over a spare of 60 + 0 + 20 = 80 gives a cut of 0.25, so the columns
// end at 85, 70 and 45.
void EqEditor::applyColumnProportions()
{
    const int width = m_table->viewport()->width();
    QHeaderView *header = m_table->horizontalHeader();
    QAbstractItemModel *model = m_table->model();
    const int columns = model ? model->columnCount() : 0;
    // Each column its share of the width (to the nearest pixel, halves up),
    // but never narrower than its header's text or its cells' texts; what that takes comes from
    // the columns that have more than their text needs.
    QVector<int> sections;
    QVector<int> minima;
    // Proportions belong to columns by index. The bound on both counts allows for a model that has
    // no columns yet and for columns without a proportion, which keep their width.
    for (int i = 0; i < m_proportions.size() && i < columns; ++i) {
        const QString title = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // A column is never narrower than its widest cell text ("-12.5 dB")
        // either, with the item margins on both sides.
        int minimum = title.isEmpty() ? 0 : header->fontMetrics().horizontalAdvance(title) + 12;
        // What the model asks for, and what the table's style draws: the
        // cell's text as the delegate shows it, with the style's text margins,
        // the item's border of the table's style sheet and the grid line.
        QStyleOptionViewItem option;
        option.initFrom(m_table->viewport());
        option.widget = m_table;
        option.font = m_table->font();
        option.fontMetrics = m_table->fontMetrics();
        option.features = QStyleOptionViewItem::HasDisplay;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const auto *delegate = qobject_cast<const QStyledItemDelegate *>(m_table->itemDelegate());
        const int grid = m_table->showGrid() ? 1 : 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, i);
            if (const QWidget *widget = m_table->indexWidget(cell))
                minimum = std::max(minimum, widget->minimumSizeHint().width());
            const QVariant text = cell.data(Qt::DisplayRole);
            if (text.userType() == QMetaType::Bool || text.toString().isEmpty())
                continue;
            option.text = delegate ? delegate->displayText(text, m_table->locale()) : text.toString();
            const int drawn =
                m_table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_table).width() + grid;
            minimum = std::max({minimum, drawn, m_table->itemDelegate(cell)->sizeHint(option, cell).width()});
        }
        const int share = header->isSectionHidden(i) ? 0 : int(std::floor(width * m_proportions.at(i) + 0.5));
        minima.append(header->isSectionHidden(i) ? 0 : minimum);
        sections.append(std::max(share, minima.last()));
    }
    int excess = std::accumulate(sections.begin(), sections.end(), 0) - width;
    int spare = 0;
    for (int i = 0; i < sections.size(); ++i)
        spare += sections[i] - minima[i];
    if (excess > 0 && spare > 0) {
        // The cut is capped at 1, so columns shrink to their minima at the most, even if the
        // minima together still exceed the width. A spare of 0 does not get here, which rules out
        // a division by zero.
        const double cut = std::min(1.0, double(excess) / spare);
        // Rounding up makes the cuts reach the excess wherever the spare allows it: with an excess
        // of 1 and three columns that can each spare 1 pixel, each gives up 1 and the sum ends 2
        // below the width.
        for (int i = 0; i < sections.size(); ++i)
            sections[i] -= int(std::ceil((sections[i] - minima[i]) * cut));
    }
    for (int i = 0; i < sections.size(); ++i) {
        if (!header->isSectionHidden(i))
            header->resizeSection(i, sections[i]);
    }
    // The buttons side by side while they fit, else one above the other.
    if (m_buttonRow) {
        const int row = m_addButton->sizeHint().width() + m_copyButton->sizeHint().width() + m_buttonRow->spacing();
        m_buttonRow->setDirection(row > m_table->width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

// Call this after setUp: without a model no proxy is built, and setUp itself puts the unfiltered
// model into the table. A mode outside the enum is stored but leaves the views as they are, and
// addElement then writes no flag.
void EqEditor::setSpecialFilter(int mode)
{
    m_specialFilter = mode;
    if (mode != AllElements && mode != SpecialOnly && mode != NonSpecialOnly)
        return;
    // The old proxy may still be the model of the views at this point, so it is deleted only after
    // they have been given the new one.
    QSortFilterProxyModel *previous = m_proxy;
    m_proxy = nullptr;
    QAbstractItemModel *shown = m_model;
    if (mode != AllElements && m_model) {
        m_proxy = new RoomEqFilterModel(m_model, mode == SpecialOnly, this);
        shown = m_proxy;
    }
    m_table->setModel(shown);
    if (m_plotsModel)
        m_plot->setModel(shown);
    delete previous;
    applyColumnProportions();
}

void EqEditor::addElement()
{
    if (!m_model || !m_preset)
        return;
    // This can run from a button click, and Qt does not support exceptions that leave a slot, so a
    // refusal ends in showFailure and the button states are still refreshed.
    try {
        const int row = m_model->addElement();
        if (row < 0)
            return;
        if (m_specialFilter == SpecialOnly || m_specialFilter == NonSpecialOnly) {
            // The row counts in the source model, so the flag is written through m_model and not
            // through the proxy. Under SpecialOnly an element without the flag would not show up
            // in the very view it was added from.
            m_model->setElementValue(row, eqEditorSpecialTag, m_specialFilter == SpecialOnly);
            // The proxy sees the flag only through the value change; judge the row again.
            if (m_proxy)
                m_proxy->invalidate();
        } else if (m_specialFilter == AllElements) {
            const Pxa::TIAddr modelAddress = m_model->parentAddress();
            const Pxa::TIAddr iirs = modelAddress.child(QStringLiteral("iirs-configurable"));
            if (modelAddress.lastTag() == QLatin1String("output")
                && m_preset->description()->isAddressAllowed(iirs) && m_preset->exists(iirs))
                m_model->setElementValue(row, eqEditorSpecialTag, m_preset->value(iirs).toBool());
        }
    } catch (const std::exception &e) {
        showFailure(tr("Adding %1 failed").arg(m_elementName), QString::fromUtf8(e.what()));
    }
    updateButtonStates();
}

void EqEditor::updateButtonStates()
{
    if (m_baseAddress.isEmpty() || !m_model)
        return;
    m_addButton->setEnabled(m_model->canAddElement());
    // Whatever the channel's own index, the sibling asked for is the one with index 1: from index
    // 0 as from index 3, its presence means that there is more than one channel.
    m_copyButton->setEnabled(m_preset && m_preset->exists(m_baseAddress.withLastIndex(1)));
}

void EqEditor::updateSpecialColumn()
{
    if (!m_preset || m_baseAddress.isEmpty() || !m_preset->exists(m_baseAddress))
        return;
    const bool special = presetBoolValue(m_preset, m_baseAddress.child(eqEditorSpecialTag), false);
    m_table->setColumnHidden(5, !special);
    if (special)
        setColumnProportions({0.08, 0.23, 0.23, 0.16, 0.11, 0.11, 0.08});
    else
        setColumnProportions({0.08, 0.28, 0.24, 0.2, 0.12, 0, 0.08});
    // setColumnProportions returns early for an unchanged list, so the widths are applied here in
    // any case, after column 5 may have been shown or hidden.
    applyColumnProportions();
}

void EqEditor::openCopyDialog()
{
    if (!m_preset)
        return;
    auto *dialog = new CopyEqsToSiblingsDialog(m_preset, m_baseAddress, m_specialFilter, m_elementName, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal without a nested event loop; the dialog goes when it closes.
    dialog->open();
}

void EqEditor::showFailure(const QString &title, const QString &reason)
{
    qCWarning(PxaGui::lcEditors).noquote() << title << reason;
    PxaGui::Prompter::critical(this, title, reason);
}

bool EqEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: the base class decides the result, so the viewport still
    // handles the event itself.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        applyColumnProportions();
    return QWidget::eventFilter(watched, event);
}
