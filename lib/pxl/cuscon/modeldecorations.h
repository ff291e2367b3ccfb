#pragma once

#include <QColor>
#include <QIcon>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace Pxl {
namespace Cus {

// What the creator's and the manager's custom-controller models take from the
// windows' style: row actions, icons, the weak, semi-alert and alert text
// colours and cell sizes. The windows install their own (QActions, the
// style's icons and colours) once at start-up, before any model is built;
// this base gives plain row actions, no icons, fixed colours and no sizes.
class ModelDecorations
{
public:
    virtual ~ModelDecorations();

    // A new action without parent: an object with the properties text, icon,
    // enabled, checkable, checked and separator and the signal triggered(bool).
    virtual QObject *createAction(const QString &text, const QString &iconName, bool separator) const;
    virtual QIcon icon(const QString &name) const;
    virtual QColor weakTextColour() const;
    virtual QColor semiAlertTextColour() const;
    virtual QColor alertTextColour() const;
    // An invalid size gives no size hint.
    virtual QSize sizeHintForChars(int chars) const;

    // The decorations the models use; the base ones until others are installed.
    static const ModelDecorations &instance();
    // Null restores the base decorations.
    static void install(std::shared_ptr<const ModelDecorations> decorations);
};

// Runs fn with the checked state whenever the action (as made by
// createAction) is triggered, as long as context lives.
QMetaObject::Connection onActionTriggered(QObject *action, QObject *context, std::function<void(bool)> fn);

namespace detail {

// Carries an action's triggered(bool), whatever class the action is, to a
// function; lives as a child of the action.
class TriggerRelay : public QObject
{
    Q_OBJECT
public:
    TriggerRelay(QObject *action, QObject *context, std::function<void(bool)> fn);

public slots:
    void relay(bool checked);

private:
    QPointer<QObject> m_context;
    std::function<void(bool)> m_fn;
};

} // namespace detail

} // namespace Cus
} // namespace Pxl
