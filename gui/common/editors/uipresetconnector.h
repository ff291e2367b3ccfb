#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "pxa/tree/tiaddr.h"
#include "pxa/tree/tiba.h"

class QPlainTextEdit;

namespace Pxa {
class DPreset;
}

// Binds the widgets of an editor form to the values of one preset. Each bound
// widget carries the address of its value (relative to the base address) in its
// dynamic property "addr". The connector fills the widgets from the preset,
// writes edits back, takes ranges from the preset, marks values outside the
// recommended range ("isRangeViolated"), shows, hides, enables and disables
// widgets through state functions, and holds the edits of deferred widgets
// ("dirty") until submitDeferred. Widgets are referred to, not owned.
//
// An edit that the preset refuses (its item description or one of its rules
// throws) is caught here: the widget is marked "isRangeViolated", the preset
// keeps its value, and the mark goes with the next accepted edit or reload.
class UiPresetConnector : public QObject
{
    Q_OBJECT
public:
    enum ElementState { Hidden = 1, Disabled = 2, Enabled = 3 };

    // The view of the preset that a state function receives.
    class PresetProxy
    {
    public:
        PresetProxy(QWidget *widget, UiPresetConnector *connector) : m_widget(widget), m_connector(connector) {}

        // The value at the absolute address, invalid when the preset has no item there.
        QVariant value(const Pxa::TIAddr &address) const;
        QVariantList valuesMatching(const Pxa::TIBA &patterns) const;
        // Whether the preset's description allows the address.
        bool contains(const Pxa::TIAddr &address) const;
        // The widget's full address.
        Pxa::TIAddr addressOf() const;

    private:
        QWidget *m_widget;
        UiPresetConnector *m_connector;
    };

    using StateFunction = std::function<ElementState(const PresetProxy &)>;
    using Converter = std::function<QVariant(const QVariant &)>;

    // The preset is not owned.
    UiPresetConnector(Pxa::DPreset *preset, QObject *parent);
    // The same with the preset as parent.
    explicit UiPresetConnector(Pxa::DPreset *preset);

    void connectWidget(QWidget *widget, const Pxa::TIAddr &address);
    void connectWidgetWithState(QWidget *widget, const Pxa::TIAddr &address, const StateFunction &stateFunction);
    void connectDeferredWidget(QWidget *widget, const Pxa::TIAddr &address);
    // Stores the function and evaluates it once, recording what it reads.
    void setStateFunction(QWidget *widget, const StateFunction &stateFunction);
    // The widget's "addr" must be set before.
    void connectRange(QWidget *widget);
    void setConverters(QWidget *widget, const Converter &toPreset, const Converter &toWidget);
    void setBaseAddress(const Pxa::TIAddr &address);
    const Pxa::TIAddr &baseAddress() const { return m_baseAddress; }
    Pxa::DPreset *preset() const { return m_preset; }

    // Fills every registered widget from the preset.
    void updateAll();
    // Writes the deferred widgets, then emits submittedChangesToPreset.
    void submitDeferred();
    Pxa::TIAddr addressOf(const QWidget *widget) const;
    // The widget's value in preset units.
    QVariant widgetValue(QWidget *widget) const;

    static void setWidgetAddress(QObject *object, const Pxa::TIAddr &address);
    static void setUseData(QWidget *widget);
    static void setWidgetValue(QWidget *widget, const QVariant &value);

signals:
    void submittedChangesToPreset();

private:
    void onWidgetChanged(QWidget *widget, const QVariant &sent);
    void onPresetValueChanged(const Pxa::TIAddr &address);
    void onRecommendedRangeChanged(const Pxa::TIAddr &address);
    void connectChangeSignal(QWidget *widget);
    void reloadWidget(QWidget *widget);
    QVariant toPresetValue(QWidget *widget, const QVariant &value) const;
    void initBoxRange(QWidget *widget);
    void updateRangeViolation(QWidget *widget);
    void applyState(QWidget *widget);
    bool holdsValue(const Pxa::TIAddr &address, const QVariant &value) const;
    bool validatePlainText(QPlainTextEdit *editor, const QString &text);
    void recordDependency(QWidget *widget, const Pxa::TIBA &patterns);
    void clearRefusal(QWidget *widget);
    void track(QWidget *widget);
    static bool contains(const QList<QPointer<QWidget>> &list, const QWidget *widget);

    QList<QPointer<QWidget>> m_valueWidgets;
    QList<QPointer<QWidget>> m_deferredWidgets;
    QList<QPointer<QWidget>> m_rangeWidgets;
    QMap<QWidget *, StateFunction> m_stateFunctions;
    QList<QPair<Pxa::TIBA, QPointer<QWidget>>> m_dependencies;
    QMap<QWidget *, Converter> m_toPreset;
    QMap<QWidget *, Converter> m_toWidget;
    QSet<QWidget *> m_refused;
    QSet<QWidget *> m_tracked;
    Pxa::DPreset *m_preset;
    Pxa::TIAddr m_baseAddress;
    bool m_recording = false;
    bool m_loading = false;
    bool m_writing = false;
};
