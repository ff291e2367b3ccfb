/*
 * Lets the model decide, through the kind in EditorTypeRole, how a cell is edited, painted and
 * clicked. Combo boxes commit through commitEditorNow, which makes the view call setModelData.
 * "button" cells have no widget: paintButtonCell draws them and editorEvent handles the click.
 * "menu" cells hold a real button, made on first paint, whose menu is rebuilt by
 * fillMenuWhenShown. Row commands from either kind return to the model as their id under
 * RunRowCommandRole.
 */
#include "common/views/fancytabledelegate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <cmath>

#include "common/core/logcategories.h"
#include "common/views/delegateroles.h"
#include "common/views/rowwisehovertableview.h"
#include "common/views/styleduserpresetdecorations.h"
#include "pxl/core/rowcommand.h"

namespace PxaGui {

namespace {

const QLatin1String kValueList("valuelist");
const QLatin1String kListModel("listmodel");
const QLatin1String kScalar("scalar");
const QLatin1String kButton("button");
const QLatin1String kMenu("menu");

// Empty for a cell without the role, which leads to the standard editing and painting.
QString cellKind(const QModelIndex &index)
{
    return index.data(EditorTypeRole).toString();
}

} // namespace

void showRowCommand(QAction *action, const Pxl::RowCommand &command)
{
    // Set in both directions, so an action that showed a separator can later show a command. A
    // separator takes only its visibility; its other properties stay as they were.
    action->setSeparator(command.isSeparator());
    action->setVisible(command.visible);
    if (command.isSeparator())
        return;
    action->setText(command.text);
    action->setEnabled(command.enabled);
    // Checkable comes first, since only a checkable action can be checked. setChecked does not
    // emit triggered, so showing the state never runs the command.
    action->setCheckable(command.checkable);
    action->setChecked(command.checked);
}

QAction *rowCommandAction(const QModelIndex &index, const Pxl::RowCommand &command, QObject *parent)
{
    auto *action = new QAction(parent);
    showRowCommand(action, command);
    if (command.isSeparator())
        return action;
    if (!command.iconName.isEmpty())
        action->setIcon(styledDecorationIcon(command.iconName));
    // The action can outlive the cell's position and even the model. The persistent index follows
    // moved rows and turns invalid with a removed one, and the QPointer becomes null with the
    // model.
    const QPersistentModelIndex cell(index);
    const QPointer<QAbstractItemModel> model = const_cast<QAbstractItemModel *>(index.model());
    // The id is copied because the command is a reference that may be gone when the action is
    // triggered.
    const int id = command.id;
    // The action is also the context object, so the connection ends with it.
    QObject::connect(action, &QAction::triggered, action, [model, cell, id] {
        if (model && cell.isValid())
            model->setData(cell, id, Pxl::RunRowCommandRole);
    });
    return action;
}

QList<QAction *> menuActionsFor(const QModelIndex &index, int role, QObject *parent)
{
    const QVariant data = index.data(role);
    QList<QAction *> actions;
    // The type decides who owns the result: row commands become new actions owned by parent,
    // whereas actions found in the data are passed on with their owner unchanged.
    if (data.userType() == qMetaTypeId<Pxl::RowCommands>()) {
        for (const Pxl::RowCommand &command : data.value<Pxl::RowCommands>())
            actions.append(rowCommandAction(index, command, parent));
        return actions;
    }
    if (data.userType() == qMetaTypeId<QList<QAction *>>())
        return data.value<QList<QAction *>>();
    QList<QObject *> objects;
    if (data.userType() == qMetaTypeId<QList<QObject *>>()) {
        objects = data.value<QList<QObject *>>();
    } else {
        // An entry that holds no QObject yields null, which the cast below drops along with
        // objects that are not actions.
        for (const QVariant &entry : data.toList())
            objects.append(entry.value<QObject *>());
    }
    for (QObject *object : qAsConst(objects)) {
        if (auto *action = qobject_cast<QAction *>(object))
            actions.append(action);
    }
    return actions;
}

void fillMenuWhenShown(QMenu *menu, const QModelIndex &index, int role)
{
    // The entries follow the cell's data each time the menu opens.
    const QPersistentModelIndex cell(index);
    // Captures the persistent index and the role by value, because the lambda runs long after this
    // function returns. The raw menu pointer is valid then, since the menu is the connection's
    // context.
    const auto fill = [menu, cell, role] {
        // Entries made for the menu are its children and go with clear().
        menu->clear();
        // When the cell's row has been removed the menu stays empty.
        if (cell.isValid())
            menu->addActions(menuActionsFor(cell, role, menu));
    };
    fill();
    QObject::connect(menu, &QMenu::aboutToShow, menu, fill);
}

FancyTableDelegate::FancyTableDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QWidget *FancyTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    const QString kind = cellKind(index);
    if (kind == kValueList || kind == kListModel) {
        auto *combo = new QComboBox(parent);
        combo->setFrame(false);
        if (kind == kValueList) {
            const QStringList labels = index.data(EditorItemsRole).toStringList();
            const QVariantList values = index.data(EditorValuesRole).toList();
            // The value goes into the item's UserRole, where setEditorData looks it up and
            // setModelData reads it. Missing values become invalid variants.
            for (int i = 0; i < labels.size(); ++i)
                combo->addItem(QIcon(), labels.at(i), values.value(i));
        } else if (auto *model = qobject_cast<QAbstractItemModel *>(index.data(EditorItemsRole).value<QObject *>())) {
            // An offered model therefore has to give its values in UserRole as well. The combo box
            // does not become its owner.
            combo->setModel(model);
        }
        // Connected last, because filling the box or setting its model already changes the current
        // index and would commit an unchosen value.
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &FancyTableDelegate::commitEditorNow);
        return combo;
    }
    if (kind == kScalar) {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        const double resolution = index.data(ResolutionRole).toDouble();
        // A resolution of 0.1 gives 1 decimal and a step of 1. Zero or a missing role leaves the
        // spin box's defaults, and log10 is never taken of it.
        if (resolution > 0) {
            spin->setDecimals(qMax(0, int(-std::log10(resolution))));
            spin->setSingleStep(10 * resolution);
        }
        spin->setSuffix(index.data(SuffixRole).toString());
        return spin;
    }
    // Any other named kind, "button" and "menu" included, gets no editor; only an empty kind
    // reaches the standard one.
    if (!kind.isEmpty()) {
        qCWarning(lcViews).noquote() << "No editor implemented for type" << kind << "in FancyTableDelegate!";
        return nullptr;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void FancyTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        {
            // Selecting the cell's own value is no choice of the user's.
            const QSignalBlocker blocker(combo);
            // Searches by value rather than by label. A value that no item holds gives -1, so
            // nothing is selected.
            combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole), Qt::UserRole,
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        // The drop-down opens once the view has shown the editor.
        QMetaObject::invokeMethod(combo, &QComboBox::showPopup, Qt::QueuedConnection);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void FancyTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString kind = cellKind(index);
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo && (kind == kValueList || kind == kListModel)) {
        model->setData(index, combo->currentData(Qt::UserRole), Qt::EditRole);
        // The choice ends the editing. Deletion is deferred because this call can come from within
        // the combo box's own currentIndexChanged signal, and deleting the sender there would pull
        // it away under its running code.
        combo->deleteLater();
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// Relies on sender(), so it has to be reached through a signal of the combo box; a direct call
// finds none and does nothing.
void FancyTableDelegate::commitEditorNow()
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo)
        return;
    combo->setProperty("justclicked", true);
    emit commitData(combo);
}

bool FancyTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (cellKind(index) == kButton && (index.flags() & Qt::ItemIsEnabled)
        && event->type() == QEvent::MouseButtonRelease) {
        // Three forms are told apart: a row command goes back to the model by its id, a QAction is
        // triggered directly, and anything else is reported as an invalid value under EditRole,
        // which the model can take as the click.
        const QVariant action = index.data(ButtonActionRole);
        if (action.userType() == qMetaTypeId<Pxl::RowCommand>()) {
            const Pxl::RowCommand command = action.value<Pxl::RowCommand>();
            if (command.enabled && !command.isSeparator())
                model->setData(index, command.id, Pxl::RunRowCommandRole);
        } else if (auto *own = qobject_cast<QAction *>(action.value<QObject *>())) {
            own->trigger();
        } else {
            model->setData(index, QVariant(), Qt::EditRole);
        }
        // The release counts as handled even when the command was disabled, so the base class does
        // not act on it.
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QPushButton *FancyTableDelegate::createMenuButton(const QModelIndex &index) const
{
    auto *button = new QPushButton(index.data(Qt::DecorationRole).value<QIcon>(), index.data(Qt::DisplayRole).toString());
    // The button is the menu's parent because setMenu does not take ownership; the menu thus goes
    // when the view drops the button.
    auto *menu = new QMenu(button);
    fillMenuWhenShown(menu, index, EditorItemsRole);
    button->setMenu(menu);
    return button;
}

void FancyTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString kind = cellKind(index);
    if (kind == kMenu) {
        auto *button = qobject_cast<QPushButton *>(m_view->indexWidget(index));
        // Made only once per cell; later paints reuse the widget and adjust its state and place.
        if (!button) {
            button = createMenuButton(index);
            m_view->setIndexWidget(index, button);
        }
        button->setEnabled(option.state & QStyle::State_Enabled);
        button->setGeometry(option.rect);
        return;
    }
    if (kind == kButton) {
        paintButtonCell(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    if (!(index.flags() & Qt::ItemIsEditable))
        cell.state |= QStyle::State_ReadOnly;
    QStyledItemDelegate::paint(painter, cell, index);
}

void FancyTableDelegate::paintButtonCell(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Kept before the option is stripped below, since the icon is drawn separately at the end.
    const QIcon icon = cell.icon;
    const auto *hoverView = qobject_cast<const RowWiseHoverTableView *>(m_view);
    // The hover mark covers the view's whole hovered row, so this cell lights up even when the
    // mouse is over another column.
    if (hoverView && hoverView->hoveredRow() == index.row())
        cell.state |= QStyle::State_MouseOver;
    // Without text, icon and focus the style draws only the cell's background with its selection
    // and hover look.
    cell.text.clear();
    cell.icon = QIcon();
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    cell.state &= ~QStyle::State_HasFocus;
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    // The margin centres the decoration vertically and is used on all four sides: a cell of 100 by
    // 32 with a decoration 16 high has a margin of 8 and an icon area of 84 by 16.
    const int margin = (option.rect.height() - cell.decorationSize.height()) / 2;
    const QRect iconRect = option.rect.adjusted(margin, margin, -margin, -margin);
    QIcon::Mode mode = QIcon::Normal;
    // Disabled is tested first, so a selected but disabled cell shows the disabled icon.
    if (!(option.state & QStyle::State_Enabled))
        mode = QIcon::Disabled;
    else if (option.state & QStyle::State_Selected)
        mode = QIcon::Selected;
    icon.paint(painter, iconRect, Qt::AlignCenter, mode, QIcon::Off);
}

} // namespace PxaGui
