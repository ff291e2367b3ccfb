#pragma once

#include <QWidget>

class QLabel;
class QMovie;

// A busy indicator centred on its parent: an explanation above an animated
// picture. It stays centred when the parent is resized or the text changes.
// Created hidden.
class ExtendedBusyAnimation : public QWidget
{
    Q_OBJECT

public:
    ExtendedBusyAnimation(const QString &movieFileName, QWidget *parent);

    // The movie is running.
    bool isBusy() const;
    QString explanation() const;

public slots:
    void setBusy(bool busy);
    void setExplanation(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMovie *m_movie;
    QLabel *m_explanation;
    QLabel *m_picture;
};
