#pragma once

#include <QLabel>
#include <QString>

// One line across the middle of a view's canvas, where the sound field would
// be drawn, saying that it cannot be computed and why: the error that ended
// the simulation's last build. Hidden while there is none.
class BuildErrorNotice : public QLabel
{
    Q_OBJECT
public:
    // A child of the canvas that follows its size.
    explicit BuildErrorNotice(QWidget *canvas);

    // Shows the error; an empty one hides the notice.
    void setError(const QString &error);
    QString error() const { return m_error; }

    // Follows a simulation seam's buildError() on each buildErrorChanged().
    template<typename Seam>
    void follow(Seam *seam)
    {
        if (!seam)
            return;
        connect(seam, &Seam::buildErrorChanged, this, [this, seam]() { setError(seam->buildError()); });
        setError(seam->buildError());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QString m_error;
};
