/*
 * Covers its parent with a translucent sheet that shows a title, a message and an animation while
 * work is going on. The two specific show methods set the message and then share showBusy;
 * hideBusy ends the display.
 */
#include "designer/window/zordevglassoverlay.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

ZorDevGlassOverlay::ZorDevGlassOverlay(QWidget *parent)
    : QWidget(parent),
      m_title(new QLabel(this)),
      m_message(new QLabel(this)),
      m_animationLabel(new QLabel(this)),
      m_movie(new QMovie(QStringLiteral("://resources/busy.gif"), QByteArray("gif"), this))
{
    setObjectName(QStringLiteral("glassOverlay"));
    m_title->setObjectName(QStringLiteral("glassTitle"));
    m_message->setObjectName(QStringLiteral("glassMessage"));
    m_title->setStyleSheet(QStringLiteral("QLabel { font-size: 30px; }"));
    m_message->setStyleSheet(QStringLiteral("QLabel { font-size: 19px; }"));
    m_animationLabel->setMovie(m_movie);
    for (QLabel *label : {m_title, m_message, m_animationLabel})
        label->setAlignment(Qt::AlignCenter);
    // The message quotes a name the user gave.
    m_message->setTextFormat(Qt::PlainText);
    // The stretches above and below the labels keep them vertically centred at any size.
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_animationLabel);
    layout->addStretch();
    setAutoFillBackground(true);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.7);
    setGraphicsEffect(effect);
    // Takes the parent's size just once; later resizes must come from outside.
    if (parent)
        resize(parent->size());
    hide();
}

// Leaves the message alone, so a direct call shows the last one set, or none at first.
void ZorDevGlassOverlay::showBusy()
{
    m_title->setText(QStringLiteral("Please Wait..."));
    m_movie->start();
    // Siblings created later would otherwise lie on top.
    raise();
    show();
}

void ZorDevGlassOverlay::showComputingFir(const QString &name)
{
    m_message->setText(tr("computing FIR for \"%1\"").arg(name));
    showBusy();
}

void ZorDevGlassOverlay::showDownloading(const QString &name)
{
    m_message->setText(tr("downloading \"%1\" from device").arg(name));
    showBusy();
}

void ZorDevGlassOverlay::hideBusy()
{
    // Stopped so that no frames are decoded while hidden.
    m_movie->stop();
    hide();
}
