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

#include "pxl/libraries/userpresetlistdecorations.h"

namespace Pxl {
namespace Cus {

// What the creator's and the manager's custom-controller models take from the
// windows' style: what the user preset lists take (row actions, icons, the
// weak text colour, cell sizes) and the semi-alert and alert text colours.
// The windows install their own (QActions, the style's icons and colours)
// once at start-up, before any model is built; this base gives plain row
// actions (also checkable), no icons, fixed colours and no sizes.
class ModelDecorations : public UserPresetListDecorations
{
public:
    ~ModelDecorations() override;

    // A new action without parent: an object with the properties text, icon,
    // enabled, visible and separator and the signal triggered(bool).
    virtual QObject *createAction(const QString &text, const QString &iconName, bool separator) const;
    virtual QColor semiAlertTextColour() const;
    QColor alertTextColour() const override;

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
