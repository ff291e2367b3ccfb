#pragma once

#include <QVariant>
#include <QWidget>

// Base of the program's own editors of preset values, so that the preset
// connector binds them like any Qt editor.
class AbstractPresetValueEditor : public QWidget
{
    Q_OBJECT
public:
    explicit AbstractPresetValueEditor(QWidget *parent = nullptr);

    // Shows the given preset value.
    virtual void setValue(const QVariant &value) = 0;
    // Sets the accepted range in preset units; the base accepts everything.
    virtual void setRange(double minimum, double maximum);
    // The current value as a number.
    virtual double value() const = 0;

signals:
    // The new preset value, whenever the user changes the editor.
    void valueChanged(const QVariant &value);
};
