#pragma once

#include <QColor>

#include "common/editors/abstractpresetvalueeditor.h"

class QPushButton;

// A button that shows a colour swatch and lets the user pick another colour.
// Dynamic properties set on it reach the inner button, so that style-sheet
// rules on "dirty" or "isRangeViolated" show on what the user sees.
class ColourButton : public AbstractPresetValueEditor
{
    Q_OBJECT
public:
    explicit ColourButton(QWidget *parent = nullptr);

    void setValue(const QVariant &value) override;
    // Always 1.0: the value is a colour.
    double value() const override;

    QColor colour() const { return m_colour; }
    void setText(const QString &text);
    void setDialogTitle(const QString &title);
    QPushButton *button() const { return m_button; }

protected:
    bool event(QEvent *event) override;

private:
    void setColour(const QColor &colour);
    void pick();

    QPushButton *m_button;
    QColor m_colour;
    QString m_dialogTitle;
};
