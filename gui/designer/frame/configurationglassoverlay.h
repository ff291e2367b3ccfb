#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A translucent sheet over a configuration page that blocks editing while the
// preset's FIR filters come from another version of the algorithm, until the
// user asks for them to be recomputed.
class ConfigurationGlassOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigurationGlassOverlay(QWidget *parent);

    // Sets the text for the block code (1 older, 2 newer, 3 different
    // version), then raises and shows the sheet.
    void showReason(int code);
    QLabel *label() const { return m_label; }
    QPushButton *button() const { return m_button; }

signals:
    void unblockedByUser();

private:
    QLabel *m_label;
    QPushButton *m_button;
};
