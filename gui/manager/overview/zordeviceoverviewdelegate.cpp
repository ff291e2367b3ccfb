/*
 * Chooses by the kind string of a cell how it is drawn and used. Plain kinds are painted, while
 * button and menu cells get a real widget the first time they are painted; later paints bring its
 * enabled state up to date, so a model change reaches it with the next repaint. Value lists take
 * the usual delegate path: createEditor fills a combo box, setEditorData selects the current entry
 * and opens the list, and setModelData writes the choice back. createEditor records the combo in
 * m_openEditors so that paint can close it once the cell is disabled. useCell sets off the same
 * controls from code.
 */
#include "manager/overview/zordeviceoverviewdelegate.h"

#include "common/views/busyindexlabel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <cmath>

#include "common/indicators/actionpushbutton.h"
#include "common/views/fancytabledelegate.h"
#include "common/views/fixedrelativecolumnsizetableview.h"
#include "common/styleparams/globalstyleparams.h"
#include "manager/overview/deviceoverviewmodel.h"
#include "pxl/core/rowcommand.h"

namespace {

// A model that returns nothing for the role gives an empty string, which paint treats as a plain
// cell.
QString cellKind(const QModelIndex &index)
{
    return index.data(DeviceOverviewModel::CellKindRole).toString();
}

// The button of a "button" cell: over the model's QAction (the device table)
// or over an action made for the row command the model offers (the
// custom-controller table), a child of the button, that shows the command's
// state as the model gives it at each paint.
ActionPushButton *actionButton(const QModelIndex &index)
{
    const QVariant choice = index.data(DeviceOverviewModel::ChoicesRole);
    if (choice.userType() == qMetaTypeId<Pxl::RowCommand>()) {
        // The button comes first because the action is made as its child and so dies with it; icon
        // and action can be set only afterwards.
        auto *button = new ActionPushButton(QIcon());
        QAction *action = PxaGui::rowCommandAction(index, choice.value<Pxl::RowCommand>(), button);
        button->setIcon(action->icon());
        button->setAction(action);
        return button;
    }
    // A value that holds no QAction gives null here, and so no button; paint then asks again next
    // time.
    auto *action = qobject_cast<QAction *>(choice.value<QObject *>());
    return action ? new ActionPushButton(action, action->icon()) : nullptr;
}

// Loaded at the first call and kept, since paint asks for it at each repaint of a cell with a
// problem.
const QIcon &warningIcon()
{
    static const QIcon icon = GlobalStyleParams::instance()->icon(QStringLiteral("warning32"), true, QString());
    return icon;
}

constexpr int WarningIconSize = 18;

} // namespace

// The view is also the parent because setItemDelegate does not take ownership.
ZorDeviceOverviewDelegate::ZorDeviceOverviewDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view)
{
    view->setItemDelegate(this);
}

void ZorDeviceOverviewDelegate::closeEditorAt(const QModelIndex &index)
{
    const QPersistentModelIndex key(index);
    // The QPointer is null once the combo box has been deleted, so an entry left over from an
    // earlier edit does no harm.
    const QPointer<QWidget> editor = m_openEditors.value(key);
    if (!editor)
        return;
    // Asks the view to drop the editor without moving to another cell. No commitData is emitted
    // here, so this call does not write the combo's selection to the model.
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_openEditors.remove(key);
}

// Looks first for a button already placed on the cell, then for a kind that works without one.
// Since paint makes the buttons, a button cell that was never painted has none and gives false.
bool ZorDeviceOverviewDelegate::useCell(const QModelIndex &index)
{
    const QString kind = cellKind(index);
    if (auto *button = qobject_cast<QPushButton *>(m_view->indexWidget(index))) {
        // A disabled button still counts as something to use: the result is true, though nothing
        // runs.
        if (!button->isEnabled())
            return true;
        // showMenu returns only after the menu has been closed.
        if (button->menu())
            button->showMenu();
        else
            button->click();
        return true;
    }
    if (!(index.flags() & Qt::ItemIsEnabled))
        return false;
    if (kind == QLatin1String("valuelist")) {
        // The view answers by calling createEditor and setEditorData, and the latter opens the
        // list. The result is true whether or not editing starts.
        m_view->edit(index);
        return true;
    }
    if (kind == QLatin1String("pseudobutton")) {
        // Writing true is the click itself, just as in editorEvent.
        m_view->model()->setData(index, true, Qt::EditRole);
        return true;
    }
    return false;
}

void ZorDeviceOverviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QString kind = cellKind(index);
    QStyleOptionViewItem opt(option);
    const Qt::ItemFlags flags = index.flags();
    if (!(flags & Qt::ItemIsEditable))
        opt.state |= QStyle::State_ReadOnly;
    const bool enabled = flags & Qt::ItemIsEnabled;

    if (kind.isEmpty() || kind == QLatin1String("valuelist") || kind == QLatin1String("pseudobutton")) {
        QStyledItemDelegate::paint(painter, opt, index);
        // An editor must not stay open on a cell that has become disabled. The cast is needed
        // because paint is const and closing emits a signal.
        if (!enabled)
            const_cast<ZorDeviceOverviewDelegate *>(this)->closeEditorAt(index);
    } else if (kind == QLatin1String("connection")) {
        QStyledItemDelegate::paint(painter, opt, index);
        QWidget *widget = PxaGui::busyIndexLabel(m_view, index, QSizePolicy::Expanding);
        // Set at each paint, so the animation appears or vanishes when the cell is repainted after
        // the busy state changed.
        widget->setVisible(index.data(DeviceOverviewModel::BusyRole).toBool());
    } else if (kind == QLatin1String("warning")) {
        QStyledItemDelegate::paint(painter, opt, index);
        if (!index.data(DeviceOverviewModel::PresetLibraryProblemRole).toString().isEmpty()) {
            const QRect cell = option.rect;
            // Right-aligned with a small margin and centred vertically. In a cell from x 0 with
            // width 100, right() is 99 and the icon starts at 78; with height 25 it starts 4 below
            // the top, as 3.5 rounds up.
            const int x = cell.right() - WarningIconSize - 3;
            const int y = cell.top() + int(std::lround((cell.height() - WarningIconSize) * 0.5));
            painter->drawPixmap(x, y, warningIcon().pixmap(WarningIconSize, WarningIconSize));
        }
    } else if (kind == QLatin1String("button")) {
        QWidget *widget = m_view->indexWidget(index);
        if (!widget) {
            widget = actionButton(index);
            if (widget) {
                // The view takes ownership of the button, and indexWidget finds it at the next
                // paint, so it is made once.
                m_view->setIndexWidget(index, widget);
                // The column is at least as wide, and the rows as high, as the
                // button needs for its text at the current scale.
                widget->ensurePolished();
                if (auto *view = qobject_cast<FixedRelativeColumnSizeTableView *>(m_view))
                    view->requireColumnWidth(index.column(), widget->sizeHint().width());
                if (auto *table = qobject_cast<QTableView *>(m_view)) {
                    QHeaderView *rows = table->verticalHeader();
                    // The row height only grows: a hint of 34 raises a default of 30, and a later
                    // hint of 28 leaves it at 34.
                    if (rows->defaultSectionSize() < widget->sizeHint().height())
                        rows->setDefaultSectionSize(widget->sizeHint().height());
                }
            }
        }
        // The cell decides as well as the action: a disabled cell keeps its
        // button disabled whatever the action says later.
        if (auto *button = qobject_cast<ActionPushButton *>(widget)) {
            // Read anew because the command is a value whose state may have changed since the
            // button was made; a QAction of the model carries its own state.
            const QVariant choice = index.data(DeviceOverviewModel::ChoicesRole);
            if (button->action() && choice.userType() == qMetaTypeId<Pxl::RowCommand>())
                PxaGui::showRowCommand(button->action(), choice.value<Pxl::RowCommand>());
            button->setAllowed(enabled);
        }
        else if (widget)
            widget->setEnabled(enabled);
    } else {
        // Any kind not named above lands here and gets a gear button with a menu, so a new kind
        // needs its own branch before this one.
        QWidget *widget = m_view->indexWidget(index);
        if (!widget) {
            auto *button = new QPushButton;
            button->setIcon(GlobalStyleParams::instance()->icon(QStringLiteral("gear32"), true, QString()));
            auto *menu = new QMenu(button);
            // The menu receives the index and the role rather than the choices themselves.
            PxaGui::fillMenuWhenShown(menu, index, DeviceOverviewModel::ChoicesRole);
            button->setMenu(menu);
            m_view->setIndexWidget(index, button);
            widget = button;
        }
        widget->setEnabled(enabled);
    }
}

QWidget *ZorDeviceOverviewDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                 const QModelIndex &index) const
{
    // Without an editor widget the view opens none, so other kinds cannot be edited in place.
    if (cellKind(index) != QLatin1String("valuelist"))
        return nullptr;
    auto *combo = new QComboBox(parent);
    const QStringList names = index.data(DeviceOverviewModel::ChoicesRole).toStringList();
    const QVariantList values = index.data(DeviceOverviewModel::ChoiceValuesRole).toList();
    // Each name carries its value as item data. If there are fewer values than names, value(i)
    // gives an invalid QVariant for the rest.
    for (int i = 0; i < names.size(); ++i)
        combo->addItem(QIcon(), names.at(i), values.value(i));
    combo->setFrame(false);
    // Connected after filling, because adding the first item already changes the current index
    // from -1 to 0 and would close the combo.
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo, &QWidget::close);
    m_openEditors.insert(QPersistentModelIndex(index), combo);
    return combo;
}

void ZorDeviceOverviewDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo && cellKind(index) == QLatin1String("valuelist")) {
        // Selecting the present value would otherwise emit currentIndexChanged and close the combo
        // before the user sees it.
        const QSignalBlocker quiet(combo);
        // Matches by shown text; if no entry matches, the first one stays selected.
        combo->setCurrentText(index.data(Qt::EditRole).toString());
        combo->showPopup();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ZorDeviceOverviewDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                             const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (combo && cellKind(index) == QLatin1String("valuelist")) {
        // Writes the value stored with the entry, not its text: with names Off and On and values 0
        // and 1, picking On writes 1. The base class would write the text.
        model->setData(index, combo->currentData(Qt::UserRole), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool ZorDeviceOverviewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                            const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (cellKind(index) == QLatin1String("pseudobutton")) {
        // Acts on release so that one click writes once. Press and double click are consumed as
        // well, which keeps the view from starting an edit.
        if (event->type() == QEvent::MouseButtonRelease)
            model->setData(index, true, Qt::EditRole);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
