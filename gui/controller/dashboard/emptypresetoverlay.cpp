#include "controller/dashboard/emptypresetoverlay.h"

#include <QLabel>
#include <QVBoxLayout>

namespace TarnixCon {

EmptyPresetOverlay::EmptyPresetOverlay(QWidget *dashboard)
    : GlassOverlay(dashboard), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("EmptyPresetOverlay"));
    auto *layout = new QVBoxLayout(this);
    m_label->setObjectName(QStringLiteral("emptyHintLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addStretch();
    setChoices(true, true);
}

void EmptyPresetOverlay::setChoices(bool devicePresets, bool freeOutputs)
{
    if (devicePresets && freeOutputs)
        m_label->setText(tr("No channels configured.\nLoad DEVICE PRESET or ADD CHANNEL to get started..."));
    else if (devicePresets)
        m_label->setText(tr("No channels configured.\nLoad DEVICE PRESET to get started..."));
    else if (freeOutputs)
        m_label->setText(tr("No channels configured.\nADD CHANNEL to get started..."));
    else
        m_label->setText(tr("No channels configured, and no output is free for one.\n"
                            "Reset the device's audio state to free its outputs."));
}

QString EmptyPresetOverlay::hintText() const
{
    return m_label->text();
}

} // namespace TarnixCon
