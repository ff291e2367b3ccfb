#pragma once

#include <QFrame>

// A frame that covers its parent below a top strip and blocks it while a long
// operation runs: it takes the keyboard focus, swallows the parent's keyboard
// shortcuts and follows the parent's size. Created hidden.
class GlassOverlay : public QFrame
{
    Q_OBJECT

public:
    explicit GlassOverlay(QWidget *parent);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    int topOffset() const { return m_topOffset; }
    // The strip of this height at the top of the parent stays visible and usable.
    void setTopOffset(int offset);
    void layOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_topOffset = 0;
    bool m_active = false;
};
