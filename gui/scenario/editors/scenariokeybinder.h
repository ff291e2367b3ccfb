#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;

namespace Pxl {
class Scenario;
}

// Keeps widgets in step with keys of the scenario's one row, both ways:
// a writer puts a widget's value into the scenario at once, and every change
// of a bound key (whoever made it) or a reload puts the value into its
// widget. Values shown are never written back, and a write never re-enters
// the widget that made it.
class ScenarioKeyBinder : public QObject
{
    Q_OBJECT
public:
    ScenarioKeyBinder(Pxl::Scenario *scenario, QObject *parent = nullptr);

    void bind(const QString &key, QWidget *widget);
    // Writes the value under the key unless values are being shown.
    void write(const QString &key, const QVariant &value);
    // Shows every bound key's value.
    void refresh();

    Pxl::Scenario *scenario() const;

private:
    void showKey(const QString &key);

    QPointer<Pxl::Scenario> m_scenario;
    QHash<QString, QPointer<QWidget>> m_widgets;
    bool m_updating = false;
    bool m_writing = false;
};
