#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// The designer window's busy cover while a preset waits for its FIR
// computation, a preset is downloaded or curves are exported.
class ZorDevGlassOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit ZorDevGlassOverlay(QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QMovie *animation() const { return m_movie; }

public slots:
    void showBusy();
    void showComputingFir(const QString &name);
    void showDownloading(const QString &name);
    void hideBusy();

private:
    QLabel *m_title;
    QLabel *m_message;
    QLabel *m_animationLabel;
    QMovie *m_movie;
};
