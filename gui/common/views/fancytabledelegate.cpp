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
#include "pxl/libraries/rowaction.h"

namespace PxaGui {

namespace {

const QLatin1String kValueList("valuelist");
const QLatin1String kListModel("listmodel");
const QLatin1String kScalar("scalar");
const QLatin1String kButton("button");
const QLatin1String kMenu("menu");

QString cellKind(const QModelIndex &index)
{
    return index.data(EditorTypeRole).toString();
}

QAction *entryFor(QObject *object)
{
    if (auto *action = qobject_cast<QAction *>(object))
        return action;
    auto *rowAction = qobject_cast<Pxl::RowAction *>(object);
    if (!rowAction)
        return nullptr;
    // One entry per row action, living as long as it does.
    auto *entry = rowAction->findChild<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    if (!entry) {
        entry = new QAction(rowAction);
        QObject::connect(entry, &QAction::triggered, rowAction, &Pxl::RowAction::trigger);
    }
    entry->setIcon(rowAction->icon());
    entry->setText(rowAction->text());
    entry->setSeparator(rowAction->isSeparator());
    entry->setVisible(rowAction->isVisible());
    entry->setEnabled(rowAction->isEnabled());
    entry->setCheckable(rowAction->isCheckable());
    entry->setChecked(rowAction->isChecked());
    return entry;
}

QList<QAction *> commandActions(const QModelIndex &index, const Pxl::RowCommands &commands, QObject *parent)
{
    const QPersistentModelIndex cell(index);
    const QPointer<QAbstractItemModel> model = const_cast<QAbstractItemModel *>(index.model());
    QList<QAction *> actions;
    for (const Pxl::RowCommand &command : commands) {
        auto *action = new QAction(parent);
        action->setSeparator(command.isSeparator());
        action->setVisible(command.visible);
        if (!command.isSeparator()) {
            action->setText(command.text);
            if (!command.iconName.isEmpty())
                action->setIcon(styledDecorationIcon(command.iconName));
            action->setEnabled(command.enabled);
            const int id = command.id;
            QObject::connect(action, &QAction::triggered, action, [model, cell, id] {
                if (model && cell.isValid())
                    model->setData(cell, id, Pxl::RunRowCommandRole);
            });
        }
        actions.append(action);
    }
    return actions;
}

} // namespace

QList<QAction *> menuActionsFor(const QModelIndex &index, int role, QObject *parent)
{
    const QVariant data = index.data(role);
    if (data.userType() == qMetaTypeId<Pxl::RowCommands>())
        return commandActions(index, data.value<Pxl::RowCommands>(), parent);
    QList<QObject *> objects;
    if (data.userType() == qMetaTypeId<QList<QAction *>>()) {
        for (QAction *action : data.value<QList<QAction *>>())
            objects.append(action);
    } else if (data.userType() == qMetaTypeId<QList<QObject *>>()) {
        objects = data.value<QList<QObject *>>();
    } else {
        for (const QVariant &entry : data.toList())
            objects.append(entry.value<QObject *>());
    }
    QList<QAction *> actions;
    for (QObject *object : qAsConst(objects)) {
        if (QAction *action = entryFor(object))
            actions.append(action);
    }
    return actions;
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
            for (int i = 0; i < labels.size(); ++i)
                combo->addItem(QIcon(), labels.at(i), values.value(i));
        } else if (auto *model = qobject_cast<QAbstractItemModel *>(index.data(EditorItemsRole).value<QObject *>())) {
            combo->setModel(model);
        }
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &FancyTableDelegate::commitEditorNow);
        return combo;
    }
    if (kind == kScalar) {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        const double resolution = index.data(ResolutionRole).toDouble();
        if (resolution > 0) {
            spin->setDecimals(qMax(0, int(-std::log10(resolution))));
            spin->setSingleStep(10 * resolution);
        }
        spin->setSuffix(index.data(SuffixRole).toString());
        return spin;
    }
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
        combo->deleteLater();
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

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
        if (auto *action = qobject_cast<QAction *>(index.data(ButtonActionRole).value<QObject *>()))
            action->trigger();
        else
            model->setData(index, QVariant(), Qt::EditRole);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QPushButton *FancyTableDelegate::createMenuButton(const QModelIndex &index) const
{
    auto *button = new QPushButton(index.data(Qt::DecorationRole).value<QIcon>(), index.data(Qt::DisplayRole).toString());
    auto *menu = new QMenu(button);
    // The entries follow the actions' state each time the menu opens.
    const QPersistentModelIndex cell(index);
    const auto fill = [menu, cell] {
        // Entries made for the menu are its children and go with clear().
        menu->clear();
        menu->addActions(menuActionsFor(cell, EditorItemsRole, menu));
    };
    fill();
    connect(menu, &QMenu::aboutToShow, menu, fill);
    button->setMenu(menu);
    return button;
}

void FancyTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString kind = cellKind(index);
    if (kind == kMenu) {
        auto *button = qobject_cast<QPushButton *>(m_view->indexWidget(index));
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
    const QIcon icon = cell.icon;
    const auto *hoverView = qobject_cast<const RowWiseHoverTableView *>(m_view);
    if (hoverView && hoverView->hoveredRow() == index.row())
        cell.state |= QStyle::State_MouseOver;
    cell.text.clear();
    cell.icon = QIcon();
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    cell.state &= ~QStyle::State_HasFocus;
    QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const int margin = (option.rect.height() - cell.decorationSize.height()) / 2;
    const QRect iconRect = option.rect.adjusted(margin, margin, -margin, -margin);
    QIcon::Mode mode = QIcon::Normal;
    if (!(option.state & QStyle::State_Enabled))
        mode = QIcon::Disabled;
    else if (option.state & QStyle::State_Selected)
        mode = QIcon::Selected;
    icon.paint(painter, iconRect, Qt::AlignCenter, mode, QIcon::Off);
}

} // namespace PxaGui
