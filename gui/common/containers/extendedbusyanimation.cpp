/*
 * Overlays its parent with a text label and a GIF movie and keeps itself in the middle. setBusy()
 * ties visibility and movie together, so isBusy() can read the movie's state instead of keeping a
 * flag. Text changes while shown and resizes of the parent lead back to centreOnParent(), which
 * needs this widget's final size.
 */
#include "common/containers/extendedbusyanimation.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QStyleOption>
#include <QStylePainter>
#include <QVBoxLayout>

#include "common/containers/centreonparent.h"

ExtendedBusyAnimation::ExtendedBusyAnimation(const QString &movieFileName, QWidget *parent)
    : QWidget(parent)
    , m_movie(new QMovie(movieFileName, QByteArrayLiteral("gif"), this))
    , m_explanation(new QLabel(this))
    , m_picture(new QLabel(this))
{
    m_picture->setMovie(m_movie);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    // Holds the widget at its layout's size hint, so a longer text makes it grow.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The parent's resize events arrive through this filter; a child does not receive them by
    // itself.
    if (parent)
        parent->installEventFilter(this);
    hide();
}

bool ExtendedBusyAnimation::isBusy() const
{
    return m_movie->state() == QMovie::Running;
}

QString ExtendedBusyAnimation::explanation() const
{
    return m_explanation->text();
}

void ExtendedBusyAnimation::setBusy(bool busy)
{
    if (busy) {
        raise();
        show();
        m_movie->start();
        // The fixed-size layout sets the size when it is activated.
        if (layout())
            layout()->activate();
        PxaGui::centreOnParent(this);
    } else {
        m_movie->stop();
        hide();
    }
}

void ExtendedBusyAnimation::setExplanation(const QString &text)
{
    m_explanation->setText(text);
    if (isVisible()) {
        if (layout())
            layout()->activate();
        PxaGui::centreOnParent(this);
    }
}

bool ExtendedBusyAnimation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        PxaGui::centreOnParent(this);
    return QWidget::eventFilter(watched, event);
}

void ExtendedBusyAnimation::paintEvent(QPaintEvent *)
{
    // A QWidget subclass has to draw PE_Widget itself for a style sheet's background and border to
    // appear.
    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_Widget, option);
}
