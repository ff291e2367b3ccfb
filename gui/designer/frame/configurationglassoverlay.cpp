/*
 * Builds a sheet with a message and one button, hidden until showReason() fills in the message and
 * brings it up. A click on the button is only passed on as unblockedByUser(); the sheet neither
 * hides nor resizes itself, so its owner must do both.
 */
#include "designer/frame/configurationglassoverlay.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfigurationGlassOverlay::ConfigurationGlassOverlay(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_button(new QPushButton(tr("Recompute FIR"), this))
{
    setObjectName(QStringLiteral("ConfigurationGlassOverlay"));
    m_label->setObjectName(QStringLiteral("glassLabel"));
    m_button->setObjectName(QStringLiteral("recomputeFirButton"));
    m_label->setStyleSheet(QStringLiteral("QLabel { font-size: 19px; }"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addSpacing(10);
    layout->addWidget(m_button);
    layout->addStretch();
    // A plain child widget paints no background of its own; filled and drawn at 0.9 opacity, the
    // sheet leaves the page faintly visible.
    setAutoFillBackground(true);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.9);
    setGraphicsEffect(effect);
    hide();
    connect(m_button, &QPushButton::clicked, this, &ConfigurationGlassOverlay::unblockedByUser);
}

// Any code other than 1, 2 or 3 leaves the version phrase empty, and the sentence then has a gap
// where %1 stood.
void ConfigurationGlassOverlay::showReason(int code)
{
    QString version;
    if (code == 1)
        version = tr("an older version");
    else if (code == 2)
        version = tr("a newer version");
    else if (code == 3)
        version = tr("a different version");
    m_label->setText(tr("The FIR filters for this Preset were computed with %1 of the algorithm and may change if "
                        "recomputed by this version.")
                         .arg(version));
    raise();
    show();
}
