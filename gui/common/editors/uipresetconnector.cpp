/*
 * Keeps widgets and a preset in step. A widget carries its relative address as a property, and
 * addressOf puts the base address in front. User edits reach the preset through onWidgetChanged;
 * changes of the preset come back through onPresetValueChanged to the widgets at that address.
 * Deferred widgets are only marked dirty until submitDeferred writes them. m_loading stops values
 * set by the connector from being written back, and m_writing spares the focused widget during its
 * own write. State functions set visibility and run again when an address they read changes.
 */
#include "common/editors/uipresetconnector.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>

#include <exception>
#include <utility>

#include "common/core/logcategories.h"
#include "common/editors/abstractpresetvalueeditor.h"
#include "common/inputs/lineedit.h"
#include "common/utils/guiutils.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/presetdescription.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"

namespace {

const char *const addrProperty = "addr";
// With this set, a combo box stands for the data of its current item instead of its row number.
const char *const useDataProperty = "use_data";
const char *const dirtyProperty = "dirty";
const char *const rangeViolatedProperty = "isRangeViolated";

// Sets a flag for the lifetime of the guard and restores its previous value.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    // Putting the previous value back lets guards nest: a reload inside updateAll does not end the
    // outer loading phase. It also holds when a refused write leaves the scope by an exception.
    ~FlagGuard() { m_flag = m_previous; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

QVariant UiPresetConnector::PresetProxy::value(const Pxa::TIAddr &address) const
{
    // Recorded before the existence test, so the state function runs again when a missing address
    // gets its value later.
    if (m_connector->m_recording)
        m_connector->recordDependency(m_widget, Pxa::TIBA{address});
    if (!m_connector->m_preset->exists(address))
        return QVariant();
    return m_connector->m_preset->value(address);
}

QVariantList UiPresetConnector::PresetProxy::valuesMatching(const Pxa::TIBA &patterns) const
{
    // The patterns are recorded, not the addresses found, so an address that matches only later
    // counts as well.
    if (m_connector->m_recording)
        m_connector->recordDependency(m_widget, patterns);
    return Pxa::valuesMatching(m_connector->m_preset, patterns);
}

bool UiPresetConnector::PresetProxy::contains(const Pxa::TIAddr &address) const
{
    // Asks what the preset may hold, not what it holds now: an allowed address without a value
    // gives true here and an invalid variant from value(). No dependency is recorded.
    return m_connector->m_preset->description()->isAddressAllowed(address);
}

Pxa::TIAddr UiPresetConnector::PresetProxy::addressOf() const
{
    return m_connector->addressOf(m_widget);
}

UiPresetConnector::UiPresetConnector(Pxa::DPreset *preset, QObject *parent) : QObject(parent), m_preset(preset)
{
    connect(m_preset, &Pxa::DPreset::valueChanged, this, &UiPresetConnector::onPresetValueChanged);
    connect(m_preset, &Pxa::DPreset::recommendedRangeChanged, this, &UiPresetConnector::onRecommendedRangeChanged);
}

// The preset becomes the parent too, so the connector is deleted with it.
UiPresetConnector::UiPresetConnector(Pxa::DPreset *preset) : UiPresetConnector(preset, preset) {}

bool UiPresetConnector::contains(const QList<QPointer<QWidget>> &list, const QWidget *widget)
{
    for (const QPointer<QWidget> &w : list) {
        // A deleted widget leaves a null pointer in the list, which matches no living widget.
        if (w == widget)
            return true;
    }
    return false;
}

void UiPresetConnector::connectWidget(QWidget *widget, const Pxa::TIAddr &address)
{
    setWidgetAddress(widget, address);
    // Registering does not load anything: the widget shows the preset's value after updateAll or
    // the next change at its address.
    m_valueWidgets.append(widget);
    connectChangeSignal(widget);
}

void UiPresetConnector::connectWidgetWithState(QWidget *widget, const Pxa::TIAddr &address,
                                               const StateFunction &stateFunction)
{
    connectWidget(widget, address);
    setStateFunction(widget, stateFunction);
}

void UiPresetConnector::connectDeferredWidget(QWidget *widget, const Pxa::TIAddr &address)
{
    setWidgetAddress(widget, address);
    // Being absent from m_valueWidgets is what keeps onWidgetChanged from writing this widget's
    // edits.
    m_deferredWidgets.append(widget);
    connectChangeSignal(widget);
}

void UiPresetConnector::setStateFunction(QWidget *widget, const StateFunction &stateFunction)
{
    track(widget);
    m_stateFunctions.insert(widget, stateFunction);
    // Addresses are recorded during this first run alone, so the function has to read everything
    // it depends on here, whichever branch it takes. Later runs add nothing.
    FlagGuard recording(m_recording);
    applyState(widget);
}

void UiPresetConnector::connectRange(QWidget *widget)
{
    m_rangeWidgets.append(widget);
    // Setting a range can clamp the widget's value and emit a change, which must not be written to
    // the preset. The address has to be set before this call, and converters too, since the limits
    // pass through them.
    FlagGuard loading(m_loading);
    initBoxRange(widget);
}

void UiPresetConnector::setConverters(QWidget *widget, const Converter &toPreset, const Converter &toWidget)
{
    // The two have to undo each other: toWidget also converts the range limits, and toPreset turns
    // the clamped entry back.
    track(widget);
    m_toPreset.insert(widget, toPreset);
    m_toWidget.insert(widget, toWidget);
}

void UiPresetConnector::setBaseAddress(const Pxa::TIAddr &address)
{
    // Widgets hold relative addresses, so this points them at another branch of the preset. They
    // go on showing the old values until updateAll.
    m_baseAddress = address;
}

void UiPresetConnector::updateAll()
{
    FlagGuard loading(m_loading);
    // Ranges come before values because widgets clamp: a spin box still at its default maximum of
    // 99 would show a value of 250 as 99.
    for (const QPointer<QWidget> &w : qAsConst(m_rangeWidgets)) {
        if (w)
            initBoxRange(w);
    }
    const QList<QWidget *> stated = m_stateFunctions.keys();
    for (QWidget *w : stated)
        applyState(w);
    for (const QPointer<QWidget> &w : qAsConst(m_valueWidgets)) {
        if (w)
            reloadWidget(w);
    }
    // Entries not yet submitted are replaced by the preset's values; the change signal then takes
    // the dirty mark away.
    for (const QPointer<QWidget> &w : qAsConst(m_deferredWidgets)) {
        if (w)
            reloadWidget(w);
    }
}

void UiPresetConnector::submitDeferred()
{
    // Works on a copy because each write can set off signals whose receivers connect further
    // deferred widgets. A widget deleted on the way turns null and is skipped.
    const QList<QPointer<QWidget>> deferred = m_deferredWidgets;
    for (const QPointer<QWidget> &w : deferred) {
        if (!w)
            continue;
        const Pxa::TIAddr address = addressOf(w);
        try {
            m_preset->setValue(address, widgetValue(w), true);
        } catch (const std::exception &e) {
            qCWarning(PxaGui::lcEditors).noquote()
                << QStringLiteral("Value for %1 refused: %2").arg(address.toString(), QString::fromUtf8(e.what()));
            // One refused value does not stop the others; the widget keeps its entry and is
            // marked.
            m_refused.insert(w);
            PxaGui::setBoolStyleProperty(w, rangeViolatedProperty, true);
        }
    }
    // Sent even when some values were refused.
    emit submittedChangesToPreset();
}

Pxa::TIAddr UiPresetConnector::addressOf(const QWidget *widget) const
{
    const QVariant property = widget->property(addrProperty);
    Pxa::TIAddr relative;
    if (property.userType() == qMetaTypeId<Pxa::TIAddr>())
        relative = property.value<Pxa::TIAddr>();
    else if (property.canConvert<Pxa::TIAddr>())
        relative = property.value<Pxa::TIAddr>();
    // A widget without a usable address property contributes a default-constructed address.
    return m_baseAddress + relative;
}

QVariant UiPresetConnector::widgetValue(QWidget *widget) const
{
    // Covers the kinds with a number or a check mark. For other kinds the variant stays invalid,
    // so range checks and deferred writes are meant for the kinds listed here.
    QVariant v;
    if (auto *box = qobject_cast<QDoubleSpinBox *>(widget))
        v = box->value();
    else if (auto *box = qobject_cast<QSpinBox *>(widget))
        v = box->value();
    else if (auto *check = qobject_cast<QCheckBox *>(widget))
        v = check->isChecked();
    else if (auto *editor = qobject_cast<AbstractPresetValueEditor *>(widget))
        v = editor->value();
    else if (auto *slider = qobject_cast<QAbstractSlider *>(widget))
        v = slider->value();
    return toPresetValue(widget, v);
}

void UiPresetConnector::setWidgetAddress(QObject *object, const Pxa::TIAddr &address)
{
    object->setProperty(addrProperty, QVariant::fromValue(address));
}

void UiPresetConnector::setUseData(QWidget *widget)
{
    widget->setProperty(useDataProperty, true);
}

void UiPresetConnector::setWidgetValue(QWidget *widget, const QVariant &value)
{
    // The setters emit their change signals as usual; callers that must not write the value back
    // hold m_loading. Check boxes are tested before general buttons because they are buttons too.
    if (auto *editor = qobject_cast<AbstractPresetValueEditor *>(widget)) {
        editor->setValue(value);
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        check->setChecked(value.toBool());
    } else if (auto *box = qobject_cast<QDoubleSpinBox *>(widget)) {
        box->setValue(value.toDouble());
    } else if (auto *box = qobject_cast<QSpinBox *>(widget)) {
        box->setValue(value.toInt());
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        group->setChecked(value.toBool());
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setChecked(value.toBool());
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(widget)) {
        slider->setValue(value.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // findData gives -1 for data that no item has, which leaves the combo box without a
        // selection.
        const int index = widget->property(useDataProperty).toBool() ? combo->findData(value) : value.toInt();
        combo->setCurrentIndex(index);
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
        text->setPlainText(value.toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        line->setText(value.toString());
    }
}

void UiPresetConnector::track(QWidget *widget)
{
    if (m_tracked.contains(widget))
        return;
    // Entered once, so a widget that gets both a state function and a change signal has a single
    // clean-up connection.
    m_tracked.insert(widget);
    // The maps are keyed by pointer: forget a widget that goes before the connector.
    connect(widget, &QObject::destroyed, this, [this, widget]() {
        m_tracked.remove(widget);
        m_stateFunctions.remove(widget);
        m_toPreset.remove(widget);
        m_toWidget.remove(widget);
        m_refused.remove(widget);
    });
}

void UiPresetConnector::connectChangeSignal(QWidget *widget)
{
    track(widget);
    // The first matching kind wins, so derived classes have to stand before their bases: QCheckBox
    // before QAbstractButton and PxaGui::LineEdit before QLineEdit.
    if (auto *editor = qobject_cast<AbstractPresetValueEditor *>(widget)) {
        connect(editor, &AbstractPresetValueEditor::valueChanged, this,
                [this, editor](const QVariant &v) { onWidgetChanged(editor, v); });
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        connect(check, &QCheckBox::toggled, this, [this, check](bool v) { onWidgetChanged(check, v); });
    } else if (auto *box = qobject_cast<QDoubleSpinBox *>(widget)) {
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, box](double v) { onWidgetChanged(box, v); });
    } else if (auto *box = qobject_cast<QSpinBox *>(widget)) {
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, box](int v) { onWidgetChanged(box, v); });
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        connect(group, &QGroupBox::toggled, this, [this, group](bool v) { onWidgetChanged(group, v); });
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        connect(button, &QAbstractButton::toggled, this, [this, button](bool v) { onWidgetChanged(button, v); });
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(widget)) {
        connect(slider, &QAbstractSlider::valueChanged, this, [this, slider](int v) { onWidgetChanged(slider, v); });
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, combo](int v) { onWidgetChanged(combo, v); });
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
        connect(text, &QPlainTextEdit::textChanged, this, [this, text]() {
            const QString plain = text->toPlainText();
            // When validation replaces the text, the replacement emits textChanged itself and that
            // inner call does the writing; the outer one stops here.
            if (validatePlainText(text, plain))
                onWidgetChanged(text, plain);
        });
    } else if (auto *edit = qobject_cast<PxaGui::LineEdit *>(widget)) {
        // This line edit writes once the entry is finished, and cancelling brings the preset's
        // text back.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit]() { onWidgetChanged(edit, edit->text()); });
        connect(edit, &PxaGui::LineEdit::editingCancelled, this, [this, edit]() { reloadWidget(edit); });
    } else if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // A plain line edit has no cancel signal and writes on each change of its text.
        connect(line, &QLineEdit::textChanged, this, [this, line](const QString &v) { onWidgetChanged(line, v); });
    }
}

void UiPresetConnector::onWidgetChanged(QWidget *widget, const QVariant &sent)
{
    const Pxa::TIAddr address = addressOf(widget);
    if (!m_preset->exists(address))
        return;
    // Done before the loading test, so the mark is also right for values set by the connector.
    if (contains(m_rangeWidgets, widget))
        updateRangeViolation(widget);
    QVariant value;
    // Item data goes to the preset as it is, past the converters.
    if (widget->property(useDataProperty).toBool()) {
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            value = combo->currentData(Qt::UserRole);
    } else {
        value = toPresetValue(widget, sent);
    }
    // Also done while loading: this is how a reload clears the dirty mark.
    if (contains(m_deferredWidgets, widget))
        PxaGui::setBoolStyleProperty(widget, dirtyProperty, !holdsValue(address, value));
    if (m_loading)
        return;
    // Deferred widgets end here; their values wait for submitDeferred.
    if (!contains(m_valueWidgets, widget))
        return;

    bool changed = false;
    try {
        // The preset can report the change from within setValue. The flag then lets
        // onPresetValueChanged update other widgets at this address while the focused one keeps
        // its text and cursor.
        FlagGuard writing(m_writing);
        changed = m_preset->setValue(address, value, true);
    } catch (const std::exception &e) {
        // The preset refused the value and kept its own; the user sees the field marked.
        qCWarning(PxaGui::lcEditors).noquote()
            << QStringLiteral("Value for %1 refused: %2").arg(address.toString(), QString::fromUtf8(e.what()));
        // Remembered so that clearRefusal later removes just the marks set for a refusal.
        m_refused.insert(widget);
        PxaGui::setBoolStyleProperty(widget, rangeViolatedProperty, true);
        return;
    }
    // Nothing changed in the preset, so the widget goes back to the value held there. m_loading
    // keeps that reload from starting another write.
    if (!changed) {
        qCDebug(PxaGui::lcEditors).noquote() << "Fail writing" << address.toString() << "to preset: restoring";
        FlagGuard loading(m_loading);
        reloadWidget(widget);
    }
    clearRefusal(widget);
}

void UiPresetConnector::onPresetValueChanged(const Pxa::TIAddr &address)
{
    // A copy, because a state function is foreign code and may lead to new dependencies while the
    // loop runs. This comes before the base address test since state functions may read addresses
    // outside the base.
    const QList<QPair<Pxa::TIBA, QPointer<QWidget>>> dependencies = m_dependencies;
    for (const auto &dependency : dependencies) {
        if (dependency.second && dependency.first.covers(address))
            applyState(dependency.second);
    }
    if (!address.startsWith(m_baseAddress))
        return;

    // Several widgets may share one address, and they follow each other through the preset.
    QList<QWidget *> followers;
    for (const QPointer<QWidget> &w : qAsConst(m_valueWidgets)) {
        if (w && addressOf(w) == address)
            followers.append(w);
    }
    if (!followers.isEmpty()) {
        FlagGuard loading(m_loading);
        const QVariant value = m_preset->value(address);
        for (QWidget *w : qAsConst(followers)) {
            // The widget the user is typing in keeps what the user entered.
            if (m_writing && w->hasFocus())
                continue;
            const Converter toWidget = m_toWidget.value(w);
            setWidgetValue(w, toWidget ? toWidget(value) : value);
            if (!m_writing)
                clearRefusal(w);
        }
    }
    // A change from elsewhere does not overwrite an entry waiting to be submitted; only its dirty
    // mark is worked out anew.
    for (const QPointer<QWidget> &w : qAsConst(m_deferredWidgets)) {
        if (w && addressOf(w) == address)
            PxaGui::setBoolStyleProperty(w, dirtyProperty, !holdsValue(address, widgetValue(w)));
    }
}

void UiPresetConnector::onRecommendedRangeChanged(const Pxa::TIAddr &address)
{
    if (!address.startsWith(m_baseAddress))
        return;
    // The recommended range only marks a value. The limits the widget enforces come from
    // valueRange in initBoxRange and stay.
    for (const QPointer<QWidget> &w : qAsConst(m_rangeWidgets)) {
        if (w && addressOf(w) == address)
            updateRangeViolation(w);
    }
}

void UiPresetConnector::reloadWidget(QWidget *widget)
{
    const Pxa::TIAddr address = addressOf(widget);
    // Without a value in the preset the widget keeps what it shows.
    if (!m_preset->exists(address))
        return;
    const QVariant value = m_preset->value(address);
    const Converter toWidget = m_toWidget.value(widget);
    setWidgetValue(widget, toWidget ? toWidget(value) : value);
    clearRefusal(widget);
}

QVariant UiPresetConnector::toPresetValue(QWidget *widget, const QVariant &value) const
{
    const Converter toPreset = m_toPreset.value(widget);
    if (!toPreset)
        return value;
    QVariant converted = toPreset(value);
    // Clamping catches rounding in the box. With a preset maximum of 0.999 and a per-cent
    // converter, a box without decimals rounds its limit of 99.9 to 100; that entry converts to
    // 1.0 and is cut back to 0.999.
    if (widget->inherits("QDoubleSpinBox")) {
        const QPair<double, double> range = m_preset->valueRange(addressOf(widget));
        converted = qMax(qMin(converted.toDouble(), range.second), range.first);
    }
    return converted;
}

void UiPresetConnector::initBoxRange(QWidget *widget)
{
    const Pxa::TIAddr address = addressOf(widget);
    if (!m_preset->description()->isAddressAllowed(address))
        return;
    QPair<double, double> range = m_preset->valueRange(address);
    if (const Converter toWidget = m_toWidget.value(widget)) {
        // A falling converter swaps the limits: changing the sign turns 0 to 10 into 0 to -10,
        // which is sorted to -10 to 0.
        const double a = toWidget(range.first).toDouble();
        const double b = toWidget(range.second).toDouble();
        range = qMakePair(qMin(a, b), qMax(a, b));
    }
    // A kind not listed ends the program through qFatal once its address is allowed, so
    // connectRange takes only preset editors, spin boxes and sliders.
    if (auto *editor = qobject_cast<AbstractPresetValueEditor *>(widget))
        editor->setRange(range.first, range.second);
    else if (auto *box = qobject_cast<QDoubleSpinBox *>(widget))
        box->setRange(range.first, range.second);
    else if (auto *box = qobject_cast<QSpinBox *>(widget))
        box->setRange(int(range.first), int(range.second));
    else if (auto *slider = qobject_cast<QAbstractSlider *>(widget))
        slider->setRange(int(range.first), int(range.second));
    else
        qFatal("initBoxRange not implemented for this type!");
}

void UiPresetConnector::updateRangeViolation(QWidget *widget)
{
    const QPair<double, double> range = m_preset->recommendedRange(addressOf(widget));
    // Compared in preset units, as widgetValue has already converted; both limits count as inside.
    const double v = widgetValue(widget).toDouble();
    const bool inside = range.first <= v && v <= range.second;
    PxaGui::setBoolStyleProperty(widget, rangeViolatedProperty, !inside);
}

void UiPresetConnector::applyState(QWidget *widget)
{
    const StateFunction function = m_stateFunctions.value(widget);
    if (!function)
        return;
    const ElementState state = function(PresetProxy(widget, this));
    auto *group = qobject_cast<QGroupBox *>(widget);
    switch (state) {
    case Hidden:
        widget->setVisible(false);
        break;
    case Disabled:
        widget->setVisible(true);
        // A group box loses its check box instead of being greyed out, so its contents stay
        // usable.
        if (group)
            group->setCheckable(false);
        else
            widget->setEnabled(false);
        break;
    case Enabled:
        widget->setVisible(true);
        if (group) {
            // Becoming checkable checks the box; that is no edit of the user's.
            const QSignalBlocker blocker(group);
            group->setCheckable(true);
            // Making the group checkable has ticked it, so the preset's value is put back while
            // signals are still blocked.
            const Pxa::TIAddr address = addressOf(group);
            if (m_preset->exists(address))
                group->setChecked(m_preset->value(address).toBool());
        } else {
            widget->setEnabled(true);
        }
        break;
    default:
        break;
    }
}

bool UiPresetConnector::holdsValue(const Pxa::TIAddr &address, const QVariant &value) const
{
    // Where the preset has an item, the item decides what counts as equal; otherwise the variants
    // are compared.
    if (const Pxa::TreeItem *item = m_preset->findItem(address))
        return item->valueEquals(value);
    return m_preset->value(address) == value;
}

// Returns true only for text that can be written as it stands. Too long or illegal text is
// replaced in the editor, which leads back here with the corrected text. Without a description
// nothing is written.
bool UiPresetConnector::validatePlainText(QPlainTextEdit *editor, const QString &text)
{
    const Pxa::TreeItemDescription *description = m_preset->itemDescription(addressOf(editor).lastTag());
    if (!description)
        return false;
    const auto replaceText = [editor](const QString &replacement) {
        // setPlainText moves the cursor to the start, so the position is put back, at most at the
        // end of a shortened text.
        const int position = editor->textCursor().position();
        editor->setPlainText(replacement);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(qMin(position, replacement.size()));
        editor->setTextCursor(cursor);
    };
    // For text the maximum is a length: with a maximum of 20, an entry of 25 characters keeps its
    // first 20.
    if (double(text.size()) > description->maximum) {
        replaceText(text.left(int(description->maximum)));
        return false;
    }
    if (description->isValidValue(text))
        return true;
    QString corrected = text;
    // Each match becomes a question mark, so the user sees where a character was not accepted.
    corrected.replace(Pxa::TreeItemDescription::illegalCharacters(), QStringLiteral("?"));
    // A text refused for another reason stays as typed: replacing it by itself would loop.
    if (corrected != text)
        replaceText(corrected);
    return false;
}

void UiPresetConnector::recordDependency(QWidget *widget, const Pxa::TIBA &patterns)
{
    // The entry outlives the widget; the guarded pointer turns null and onPresetValueChanged
    // passes over it.
    m_dependencies.append(qMakePair(patterns, QPointer<QWidget>(widget)));
}

void UiPresetConnector::clearRefusal(QWidget *widget)
{
    // A widget without a refusal is left alone, so a mark set by the recommended range survives.
    if (!m_refused.remove(widget))
        return;
    // The refusal and the recommended range share one property, so a range widget is judged again
    // instead of simply being cleared.
    if (contains(m_rangeWidgets, widget))
        updateRangeViolation(widget);
    else
        PxaGui::setBoolStyleProperty(widget, rangeViolatedProperty, false);
}
