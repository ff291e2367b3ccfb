#pragma once

#include <QString>

#include "common/inputs/cautiouscombobox.h"

// A cautious combo box that shows a placeholder text in italics while no item
// is current.
class PlaceholderComboBox : public CautiousComboBox
{
    Q_OBJECT

public:
    explicit PlaceholderComboBox(QWidget *parent = nullptr);

    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholderText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_placeholderText;
};
