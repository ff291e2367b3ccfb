#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace Pxl {
class AbstractPersistentObject;
}

// Binds the input widgets of an editor to the keys of one persistent object,
// both ways: what the user enters is written into the object at once, and
// every change of the object is shown in its widget. The object is the only
// store. The key of a widget is the prefix followed by its property name.
//
// A combo box bound by data commits only a choice of the user (activated),
// and when its model changes (reset, rows inserted or removed) it shows the
// object's value again: a row that vanishes under the current item never
// assigns the object to another row. Register a combo box after giving it
// its model.
class WidgetModelConnector : public QObject
{
    Q_OBJECT
public:
    using Setter = std::function<void(QWidget *, const QVariant &)>;

    explicit WidgetModelConnector(QObject *parent = nullptr);

    // Binds the object (null allowed) and stores the prefix; does not write
    // into the widgets (call updateWidgets).
    void setObject(Pxl::AbstractPersistentObject *object, const QString &prefix = QString());
    Pxl::AbstractPersistentObject *object() const;
    QString prefix() const { return m_prefix; }

    void addSpinBox(const QString &name, QSpinBox *box);
    void addDoubleSpinBox(const QString &name, QDoubleSpinBox *box);
    // Any checkable button.
    void addCheckBox(const QString &name, QAbstractButton *button);
    // Reads and selects the items' Qt::UserRole data.
    void addComboBoxByData(const QString &name, QComboBox *box);
    void addLineEdit(const QString &name, QLineEdit *edit);
    // Only shows the value; makes the line edit read-only.
    void addReadOnlyLineEdit(const QString &name, QLineEdit *edit);
    // Only shows the value, through the setter.
    void addCustomWidget(const QString &name, QWidget *widget, const Setter &setter);
    // Replaces how the object's value is shown in a registered widget; what
    // the user enters is still written as registered.
    void setSetter(QWidget *widget, const Setter &setter);

    void updateWidgets();
    void updateWidget(QWidget *widget);

    // The widget registered under a name (without prefix), or null.
    QWidget *widget(const QString &name) const;

private:
    using Getter = std::function<QVariant()>;

    void registerWidget(const QString &name, QWidget *widget);
    void commit(const QString &name, const QVariant &entered);
    void onObjectChanged(const QString &key);
    void writeWidget(QWidget *widget, const QVariant &value);
    void writeAll(bool keepEditedField = false);
    QString nameOf(const QWidget *widget) const;

    QPointer<Pxl::AbstractPersistentObject> m_object;
    QMetaObject::Connection m_objectConnection;
    QString m_prefix;
    QHash<QString, QPointer<QWidget>> m_widgets;
    QHash<const QWidget *, Setter> m_setters;
    bool m_updating = false;
    bool m_committing = false;
};
