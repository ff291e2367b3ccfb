#pragma once

#include <QPointer>
#include <QString>

class QDoubleSpinBox;
class QObject;
class QStackedWidget;
class QWidget;
class WidgetModelConnector;

namespace Pxl {
class AutoEqObject;
class ScenarioAutoEqsModel;
class SpeakerGroupObject;
} // namespace Pxl

// What the speaker group pages share.
namespace SpeakerGroupPages {

// Binds a spin box under a group key whose value is invalid while the
// members differ: then the stack shows the sync page, otherwise the value
// page with the box. What the user enters is written to the key.
void bindStackedValue(WidgetModelConnector *connector, const QString &key, QDoubleSpinBox *box,
                      QStackedWidget *stack, QWidget *valuePage, QWidget *syncPage);

// Lets the user pick the member whose setting all others take over (the sync
// dialog, run modally); nothing without a group.
void runSyncDialog(Pxl::SpeakerGroupObject *group, const QString &parameter, QWidget *parent);

// The auto-EQ object of the members' common subsystem; null (logged) when
// the members differ or the model holds no such object.
Pxl::AutoEqObject *commonAutoEq(Pxl::SpeakerGroupObject *group, Pxl::ScenarioAutoEqsModel *model);

// Moves a page from its group to the object (a speaker group or anything
// else, which counts as none): the page's connections to both are dropped.
// False, with nothing changed, when the page already shows that group.
bool rebind(QObject *page, QPointer<Pxl::SpeakerGroupObject> &current, QObject *object);

// The icon "basic-link32" of the sync buttons, made once.
void setLinkIcon(QWidget *button);
void setStyleIcon(QWidget *button, const QString &name);

} // namespace SpeakerGroupPages
