#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

namespace Pxl {

// What the user preset list takes from the windows' style: its row actions,
// icons, the weak text colour and cell sizes. The windows supply their own
// (QActions, the style's icons and colours); this base gives plain row
// actions, no icons, grey weak text and no size hints.
class UserPresetListDecorations
{
public:
    virtual ~UserPresetListDecorations();

    // A new action without parent: an object with the properties text, icon,
    // enabled, visible and separator and the signal triggered(bool).
    virtual QObject *createAction(const QString &text, const QString &iconName, bool separator) const;
    virtual QIcon icon(const QString &name) const;
    virtual QColor weakTextColour() const;
    // The colour of texts that warn (red here).
    virtual QColor alertTextColour() const;
    // An invalid size gives no size hint.
    virtual QSize sizeHintForChars(int chars) const;
    // The size hint of a cell of that many characters as a model answers it:
    // none for an invalid size.
    QVariant sizeHintData(int chars) const;
    // The row's menu cell (a gear, 5 characters wide, kind "menu" with the
    // row's actions) for the role; kindRole and actionsRole are the model's.
    template <class Action>
    QVariant menuCellData(int role, int kindRole, int actionsRole,
                          const QVector<QSharedPointer<Action>> &actions) const;
    // The same cell without its actions.
    QVariant menuCellData(int role, int kindRole) const;
};

// Row actions as a model hands them to its views: a list of plain objects.
template <class Action>
QVariant rowActionsData(const QVector<QSharedPointer<Action>> &actions)
{
    QList<QObject *> list;
    for (const auto &action : actions)
        list.append(action.data());
    return QVariant::fromValue(list);
}

template <class Action>
QVariant UserPresetListDecorations::menuCellData(int role, int kindRole, int actionsRole,
                                                 const QVector<QSharedPointer<Action>> &actions) const
{
    return role == actionsRole ? rowActionsData(actions) : menuCellData(role, kindRole);
}

} // namespace Pxl
