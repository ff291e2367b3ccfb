/*
 * Gives the speaker group pages their common plumbing: binding values that may differ between
 * members, following a group's changes, and building or decorating widgets. A page first calls
 * rebind to switch groups and only then subscribes with onMemberChanges, because rebind drops the
 * page's connections to the new group as well as to the old one. The functions keep no state of
 * their own apart from one cached icon.
 */
#include "scenario/editors/speakergrouppages.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedWidget>

#include "common/styleparams/globalstyleparams.h"
#include "common/inputs/cautiousdoublespinbox.h"
#include "pxl/scenario/autoeqsmodel.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/speakergroupobject.h"
#include "scenario/editors/speakergroupsyncparamdialog.h"
#include "scenario/editors/widgetmodelconnector.h"
#include "scenario/views/scenariologcategories.h"

namespace SpeakerGroupPages {

void bindStackedValue(WidgetModelConnector *connector, const QString &key, QDoubleSpinBox *box,
                      QStackedWidget *stack, QWidget *valuePage, QWidget *syncPage)
{
    connector->addDoubleSpinBox(key, box);
    const QPointer<QStackedWidget> guardedStack(stack);
    const QPointer<QWidget> value(valuePage);
    const QPointer<QWidget> sync(syncPage);
    connector->setSetter(box, [guardedStack, value, sync](QWidget *widget, const QVariant &stored) {
        if (!guardedStack)
            return;
        if (!stored.isValid()) {
            guardedStack->setCurrentWidget(sync);
            return;
        }
        guardedStack->setCurrentWidget(value);
        static_cast<QDoubleSpinBox *>(widget)->setValue(stored.toDouble());
    });
}

void runSyncDialog(Pxl::SpeakerGroupObject *group, const QString &parameter, QWidget *parent)
{
    // exec blocks until the dialog closes; the dialog writes the chosen value to the group itself,
    // so no result is passed on.
    SpeakerGroupSyncParamDialog dialog(group, parameter, parent);
    dialog.exec();
}

Pxl::AutoEqObject *commonAutoEq(Pxl::SpeakerGroupObject *group, Pxl::ScenarioAutoEqsModel *model)
{
    if (!group)
        return nullptr;
    const QVariant id = group->value(QStringLiteral("calc.mbrs.ls.auto_eq_id"));
    auto *autoEqs = qobject_cast<Pxl::AutoEqsModel *>(model);
    // Row -1 covers a model of another type as well as an invalid id. An invalid id converts to 0,
    // so the message below then names id 0.
    const int row = autoEqs && id.isValid() ? autoEqs->rowOfId(id.toInt()) : -1;
    Pxl::AutoEqObject *autoEq = row >= 0 ? autoEqs->autoEqAt(row) : nullptr;
    if (!autoEq)
        qCCritical(lcScenarioEditors) << "Auto EQ for id" << id.toInt() << "not found";
    return autoEq;
}

bool rebind(QObject *page, QPointer<Pxl::SpeakerGroupObject> &current, QObject *object)
{
    auto *group = qobject_cast<Pxl::SpeakerGroupObject *>(object);
    // Going from no group to no group still returns true, so a page can also refresh its empty
    // state.
    if (group == current.data() && current)
        return false;
    if (current)
        QObject::disconnect(current, nullptr, page, nullptr);
    // Clears what the page already had connected to the new group, so connecting again does not
    // make its slots run twice.
    if (group)
        QObject::disconnect(group, nullptr, page, nullptr);
    current = group;
    return true;
}

void onMemberChanges(QObject *page, Pxl::SpeakerGroupObject *group, const QStringList &keys,
                     std::function<void()> update)
{
    // With the page as context object, this connection is also among those that rebind drops. The
    // update runs once per matching change, without batching.
    QObject::connect(group, &Pxl::SpeakerGroupObject::memberChanged, page,
                     [keys, update = std::move(update)](Pxl::LoudspeakerSystemObject *, const QString &key) {
                         if (keys.contains(key))
                             update();
                     });
}

CautiousDoubleSpinBox *masterGainBox(QWidget *parent)
{
    auto *box = new CautiousDoubleSpinBox(parent);
    box->setObjectName(QStringLiteral("dspGainBox"));
    box->setMinimumWidth(200);
    box->setMaximumWidth(300);
    box->setDecimals(1);
    // The range spans 100 dB, which makes 1000 steps of 0.1.
    box->setRange(-80.0, 20.0);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" dB"));
    return box;
}

void setStyleIcon(QWidget *button, const QString &name)
{
    auto *target = qobject_cast<QAbstractButton *>(button);
    GlobalStyleParams *style = GlobalStyleParams::instance();
    if (target && style)
        target->setIcon(style->icon(name));
}

void setLinkIcon(QWidget *button)
{
    auto *target = qobject_cast<QAbstractButton *>(button);
    GlobalStyleParams *style = GlobalStyleParams::instance();
    // Returning before the static is reached keeps a call without a style from using up its only
    // initialisation.
    if (!target || !style)
        return;
    static const QIcon link = style->icon(QStringLiteral("basic-link32"));
    target->setIcon(link);
}

} // namespace SpeakerGroupPages
