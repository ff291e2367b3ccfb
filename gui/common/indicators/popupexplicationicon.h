#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPointer>

// An information icon that opens a word-wrapped explanation below itself and
// closes it on a second click, on a click elsewhere in its window, or when it
// moves or hides.
class PopUpExplicationIcon : public QLabel
{
    Q_OBJECT

public:
    PopUpExplicationIcon(const QPixmap &pixmap, QWidget *parent);
    explicit PopUpExplicationIcon(QWidget *parent);
    ~PopUpExplicationIcon() override;

    void setExplication(const QString &text);
    QLabel *explicationLabel() const { return m_label; }
    bool isExplicationShown() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The global position of the icon's bottom-left corner.
    QPoint placePopUp() const;

private:
    void hideExplication();

    QPointer<QWidget> m_window;
    QPointer<QLabel> m_label;
};
