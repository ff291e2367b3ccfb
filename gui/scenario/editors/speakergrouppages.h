#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CautiousDoubleSpinBox;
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

// Calls update, in the page's thread and while the page lives, whenever a
// member of the group changes one of keys.
void onMemberChanges(QObject *page, Pxl::SpeakerGroupObject *group, const QStringList &keys,
                     std::function<void()> update);

// The master gain box (-80 to 20 dB in steps of 0.1), as amplifiers and
// speaker groups show it.
CautiousDoubleSpinBox *masterGainBox(QWidget *parent);

// The icon "basic-link32" of the sync buttons, made once.
void setLinkIcon(QWidget *button);
void setStyleIcon(QWidget *button, const QString &name);

} // namespace SpeakerGroupPages
