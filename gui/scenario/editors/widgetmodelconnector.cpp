/*
 * Keeps registered widgets and the values of one object in step. A user's edit runs from the
 * widget's signal through commit into the object's setValue, and the object's change signal comes
 * back through onObjectChanged to writeWidget. Two flags keep this loop from feeding itself:
 * m_updating marks writes into widgets, during which commit does nothing, and m_committing marks a
 * write into the object, during which the echo spares the field with the focus. If the stored
 * value differs from the one entered, all widgets are rewritten from the object.
 */
#include "scenario/editors/widgetmodelconnector.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "common/editors/uipresetconnector.h"
#include "pxl/scenario/abstractpersistentobject.h"
#include "scenario/views/scenariologcategories.h"

namespace {

// Sets a flag for the lifetime of the guard and restores its old value.
class ConnectorFlagGuard
{
public:
    // Keeps the old value instead of assuming false, so nested guards on one flag leave it true
    // until the outermost ends, for example when a setter run by writeAll changes the object and
    // onObjectChanged follows.
    explicit ConnectorFlagGuard(bool &flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    ~ConnectorFlagGuard() { m_flag = m_old; }
    ConnectorFlagGuard(const ConnectorFlagGuard &) = delete;
    ConnectorFlagGuard &operator=(const ConnectorFlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

WidgetModelConnector::WidgetModelConnector(QObject *parent)
    : QObject(parent)
{
}

// The prefix is stored before the early return, so the same object can be rebound under another
// prefix without reconnecting. For a different object the old connection goes first, or changes of
// the former object would still reach the widgets.
void WidgetModelConnector::setObject(Pxl::AbstractPersistentObject *object, const QString &prefix)
{
    m_prefix = prefix;
    if (object == m_object.data())
        return;
    if (m_objectConnection)
        disconnect(m_objectConnection);
    m_objectConnection = QMetaObject::Connection();
    m_object = object;
    if (object)
        m_objectConnection = connect(object, &Pxl::AbstractPersistentObject::somethingChanged, this,
                                     &WidgetModelConnector::onObjectChanged);
}

Pxl::AbstractPersistentObject *WidgetModelConnector::object() const
{
    return m_object.data();
}

QWidget *WidgetModelConnector::widget(const QString &name) const
{
    return m_widgets.value(name).data();
}

void WidgetModelConnector::registerWidget(const QString &name, QWidget *widget)
{
    m_widgets.insert(name, widget);
}

void WidgetModelConnector::addSpinBox(const QString &name, QSpinBox *box)
{
    registerWidget(name, box);
    // valueChanged also fires when writeWidget sets the box; commit drops that call because
    // m_updating is set then.
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this, name, box] { commit(name, box->value()); });
}

void WidgetModelConnector::addDoubleSpinBox(const QString &name, QDoubleSpinBox *box)
{
    registerWidget(name, box);
    connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this, name, box] { commit(name, box->value()); });
}

void WidgetModelConnector::addCheckBox(const QString &name, QAbstractButton *button)
{
    registerWidget(name, button);
    connect(button, &QAbstractButton::toggled, this, [this, name, button] { commit(name, button->isChecked()); });
}

void WidgetModelConnector::addComboBoxByData(const QString &name, QComboBox *box)
{
    UiPresetConnector::setUseData(box);
    registerWidget(name, box);
    connect(box, QOverload<int>::of(&QComboBox::activated), this,
            [this, name, box] { commit(name, box->currentData(Qt::UserRole)); });
    // The box has followed its model by now; show the object's value again.
    QPointer<QComboBox> guarded(box);
    // A box that has been destroyed, or replaced under its name by another widget, is no longer
    // written to.
    auto reshow = [this, guarded] {
        if (guarded && m_widgets.value(nameOf(guarded)) == guarded)
            updateWidget(guarded);
    };
    if (QAbstractItemModel *model = box->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, reshow);
        connect(model, &QAbstractItemModel::rowsInserted, this, reshow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, reshow);
    }
}

void WidgetModelConnector::addLineEdit(const QString &name, QLineEdit *edit)
{
    registerWidget(name, edit);
    // Text is committed when editing ends (Return or loss of focus), not at each keystroke.
    connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] { commit(name, edit->text()); });
}

void WidgetModelConnector::addReadOnlyLineEdit(const QString &name, QLineEdit *edit)
{
    edit->setReadOnly(true);
    registerWidget(name, edit);
}

void WidgetModelConnector::addCustomWidget(const QString &name, QWidget *widget, const Setter &setter)
{
    m_setters.insert(widget, setter);
    registerWidget(name, widget);
}

void WidgetModelConnector::setSetter(QWidget *widget, const Setter &setter)
{
    m_setters.insert(widget, setter);
}

// The object may clean what it is given, so the value returned by setValue decides: if 12 is
// entered and 10 comes back, writeAll also overwrites the field being edited, which
// onObjectChanged had passed over.
void WidgetModelConnector::commit(const QString &name, const QVariant &entered)
{
    if (!m_object || m_updating)
        return;
    ConnectorFlagGuard committing(m_committing);
    const QVariant stored = m_object->setValue(m_prefix + name, entered);
    if (stored == entered)
        return;
    qCDebug(lcScenarioEditors) << "Value cleaned after editing:" << entered << "->" << stored;
    writeAll();
}

// Cuts the prefix off the key to find the widget: with prefix "out/" the key "out/gain" looks up
// "gain". Other prefixes, unregistered names and destroyed widgets are ignored.
void WidgetModelConnector::onObjectChanged(const QString &key)
{
    if (!m_object || !key.startsWith(m_prefix))
        return;
    const QString name = key.mid(m_prefix.size());
    QWidget *target = m_widgets.value(name).data();
    if (!target)
        return;
    // The echo of the user's own edit leaves the field being edited alone.
    if (m_committing && target->hasFocus())
        return;
    ConnectorFlagGuard updating(m_updating);
    writeWidget(target, m_object->value(key));
}

void WidgetModelConnector::writeWidget(QWidget *widget, const QVariant &value)
{
    // An empty setter counts as none and falls back to the general way of showing a value.
    const auto setter = m_setters.constFind(widget);
    if (setter != m_setters.constEnd() && setter.value())
        setter.value()(widget, value);
    else
        UiPresetConnector::setWidgetValue(widget, value);
}

void WidgetModelConnector::writeAll(bool keepEditedField)
{
    if (!m_object)
        return;
    ConnectorFlagGuard updating(m_updating);
    for (auto it = m_widgets.constBegin(); it != m_widgets.constEnd(); ++it) {
        // A page that refreshes everything while the user's own edit is
        // written leaves the field being edited alone, as the echo does.
        if (keepEditedField && m_committing && it.value() && it.value()->hasFocus())
            continue;
        // Both are tested for each entry, because a setter is free code that may destroy the
        // object or a widget.
        if (it.value() && m_object)
            writeWidget(it.value(), m_object->value(m_prefix + it.key()));
    }
}

void WidgetModelConnector::updateWidgets()
{
    writeAll(true);
}

// Unlike updateWidgets, this writes even into a focused field during a commit. An unregistered
// widget is left alone.
void WidgetModelConnector::updateWidget(QWidget *widget)
{
    if (!m_object || !widget)
        return;
    const QString name = nameOf(widget);
    if (name.isNull())
        return;
    ConnectorFlagGuard updating(m_updating);
    writeWidget(widget, m_object->value(m_prefix + name));
}

QString WidgetModelConnector::nameOf(const QWidget *widget) const
{
    for (auto it = m_widgets.constBegin(); it != m_widgets.constEnd(); ++it) {
        if (it.value() == widget)
            return it.key();
    }
    return QString();
}
