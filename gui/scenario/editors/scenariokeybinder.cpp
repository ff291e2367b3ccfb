/*
 * Passes values between bound widgets and the scenario, with two flags that keep either direction
 * from setting off the other.
 */
#include "scenario/editors/scenariokeybinder.h"

#include <QScopedValueRollback>
#include <QWidget>

#include <exception>

#include "common/editors/uipresetconnector.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/views/scenariologcategories.h"

ScenarioKeyBinder::ScenarioKeyBinder(Pxl::Scenario *scenario, QObject *parent)
    : QObject(parent)
    , m_scenario(scenario)
{
    if (!scenario)
        return;
    // setValue can emit this signal while write is still running; showing the value then would
    // disturb the widget being typed in.
    connect(scenario, &Pxa::SqlSingeltonTable::somethingChanged, this, [this](const QString &key) {
        if (!m_writing)
            showKey(key);
    });
    connect(scenario, &Pxl::Scenario::reloaded, this, &ScenarioKeyBinder::refresh);
}

void ScenarioKeyBinder::bind(const QString &key, QWidget *widget)
{
    m_widgets.insert(key, widget);
}

void ScenarioKeyBinder::write(const QString &key, const QVariant &value)
{
    if (m_updating || !m_scenario)
        return;
    // The flag is restored on leaving the scope, also when setValue throws.
    const QScopedValueRollback<bool> writing(m_writing, true);
    try {
        m_scenario->setValue(key, value);
    } catch (const std::exception &error) {
        qCWarning(lcScenarioEditors).noquote() << "Failed to write" << key << ":" << error.what();
    }
}

void ScenarioKeyBinder::showKey(const QString &key)
{
    // Null for a key that was never bound and for a widget deleted since.
    QWidget *widget = m_widgets.value(key);
    if (!widget || !m_scenario)
        return;
    // Setting the widget fires its change signal, and this flag makes the resulting write return
    // early.
    const QScopedValueRollback<bool> updating(m_updating, true);
    UiPresetConnector::setWidgetValue(widget, m_scenario->value(key));
}

void ScenarioKeyBinder::refresh()
{
    for (auto it = m_widgets.constBegin(); it != m_widgets.constEnd(); ++it)
        showKey(it.key());
}

Pxl::Scenario *ScenarioKeyBinder::scenario() const
{
    return m_scenario;
}
