#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// A progress indicator centred on its parent: an explanation, a progress bar
// and a Cancel button. Created hidden.
class ProgressAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressAnimation(QWidget *parent);

    QProgressBar *progressBar() const { return m_bar; }
    QString explanation() const;

public slots:
    void setBusy(bool busy);
    void setExplanation(const QString &text);
    // A negative fraction shows the busy bar without progress.
    void setProgress(double fraction);

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_explanation;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
};
