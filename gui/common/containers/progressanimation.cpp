/*
 * Overlays its parent with a text, a progress bar and a button, and stays centred while the parent
 * is resized. A caller shows it with setBusy(true), feeds setProgress() and hides it with
 * setBusy(false). The button only emits cancelRequested(): the widget stays up until the caller
 * hides it.
 */
#include "common/containers/progressanimation.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOption>
#include <QStylePainter>
#include <QVBoxLayout>

#include "common/containers/centreonparent.h"

ProgressAnimation::ProgressAnimation(QWidget *parent)
    : QWidget(parent)
    , m_explanation(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation, 0, Qt::AlignHCenter);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);
    layout->addWidget(m_cancel);
    setAutoFillBackground(true);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressAnimation::cancelRequested);
    if (parent)
        parent->installEventFilter(this);
    hide();
}

QString ProgressAnimation::explanation() const
{
    return m_explanation->text();
}

void ProgressAnimation::setBusy(bool busy)
{
    if (!busy) {
        hide();
        return;
    }
    // An earlier run may have left the bar at its end or without a range, so each start sets both
    // again.
    m_bar->setMaximum(100);
    m_bar->setValue(0);
    raise();
    show();
    // The size has to fit the current text before centring, which computes the position from it.
    adjustSize();
    PxaGui::centreOnParent(this);
}

void ProgressAnimation::setExplanation(const QString &text)
{
    m_explanation->setText(text);
    if (isVisible()) {
        adjustSize();
        PxaGui::centreOnParent(this);
    }
}

void ProgressAnimation::setProgress(double fraction)
{
    if (fraction < 0) {
        // With minimum and maximum both 0, QProgressBar shows its busy state.
        m_bar->setMaximum(0);
        return;
    }
    m_bar->setMaximum(100);
    // Rounded to whole percent: 0.376 becomes 38. QProgressBar ignores values above its maximum,
    // so 1.2 leaves the bar unchanged.
    m_bar->setValue(qRound(fraction * 100));
}

bool ProgressAnimation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        PxaGui::centreOnParent(this);
    return QWidget::eventFilter(watched, event);
}

void ProgressAnimation::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_Widget, option);
}
