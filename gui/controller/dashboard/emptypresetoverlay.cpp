#include "controller/dashboard/emptypresetoverlay.h"

#include <QLabel>
#include <QVBoxLayout>

namespace TarnixCon {

EmptyPresetOverlay::EmptyPresetOverlay(QWidget *dashboard)
    : GlassOverlay(dashboard)
{
    setObjectName(QStringLiteral("EmptyPresetOverlay"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("No channels configured.\nLoad DEVICE PRESET or ADD CHANNEL to get started..."), this);
    label->setObjectName(QStringLiteral("emptyHintLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
}

} // namespace TarnixCon
