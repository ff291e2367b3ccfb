#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

namespace Pxl {

// A row action of a table model where no window supplies its own actions:
// the properties and the signal that the models use of an action (text,
// icon, enabled, visible, separator, triggered), so that the windows can hand
// in their QActions instead.
class RowAction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible)
    Q_PROPERTY(bool separator READ isSeparator WRITE setSeparator)
    Q_PROPERTY(bool checkable READ isCheckable WRITE setCheckable)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)
public:
    explicit RowAction(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isSeparator() const { return m_separator; }
    void setSeparator(bool separator) { m_separator = separator; }
    bool isCheckable() const { return m_checkable; }
    void setCheckable(bool checkable) { m_checkable = checkable; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked) { m_checked = m_checkable && checked; }

public slots:
    // Emits triggered when the action is enabled and no separator; a
    // checkable action toggles first and passes its new checked state.
    void trigger();

signals:
    void triggered(bool checked = false);

private:
    QString m_text;
    QIcon m_icon;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_separator = false;
    bool m_checkable = false;
    bool m_checked = false;
};

} // namespace Pxl
