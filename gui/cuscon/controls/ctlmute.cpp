/*
 * Turns a checkable button into a mute value and back. Whether the button can be used depends on
 * two independent flags, m_enabled from the panel and m_available from the last value, which
 * applyEnabling combines; change either one and call it again.
 */
#include "cuscon/controls/ctlmute.h"

#include <QPushButton>
#include <QSignalBlocker>

#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "pxa/cuscon/cuscontypes.h"

namespace CusConUI {

CtlMute::CtlMute(QWidget *panel)
    : AbstractControl(panel)
{
    m_button = new QPushButton(tr("Mute"), panel);
    m_button->setObjectName(QStringLiteral("muteButton"));
    m_button->setCheckable(true);
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_button->setIcon(style->speakerIcon());
    m_button->setProperty("ver4_style", QStringLiteral("mute"));
    connect(m_button, &QPushButton::toggled, this, &CtlMute::onToggled);
    applyEnabling();
}

void CtlMute::onToggled(bool checked)
{
    // A click replaces a partial mute by a definite state, so the partial look ends here.
    PxaGui::setBoolStyleProperty(m_button, "extMute", false);
    emit valueEdited(QVariant::fromValue(checked ? Pxa::Muted : Pxa::NotMuted));
}

void CtlMute::setOverflow(bool)
{
}

void CtlMute::setValue(const QVariant &value)
{
    Pxa::CusConMuteValue mute = Pxa::NotMuted;
    // A value of any other type is treated as NotMuted.
    if (value.userType() == qMetaTypeId<Pxa::CusConMuteValue>())
        mute = value.value<Pxa::CusConMuteValue>();
    // setChecked would otherwise fire toggled, and onToggled would send the received state back as
    // an edit.
    const QSignalBlocker blocker(m_button);
    switch (mute) {
    case Pxa::Muted:
        m_button->setChecked(true);
        PxaGui::setBoolStyleProperty(m_button, "extMute", false);
        m_available = true;
        break;
    case Pxa::PartiallyMuted:
        // Left unchecked, so that the next click checks the button and mutes all channels.
        m_button->setChecked(false);
        PxaGui::setBoolStyleProperty(m_button, "extMute", true);
        m_available = true;
        break;
    case Pxa::NoState:
        m_button->setChecked(false);
        PxaGui::setBoolStyleProperty(m_button, "extMute", false);
        m_available = false;
        break;
    default:
        // Not muted, and states this program does not know.
        m_button->setChecked(false);
        PxaGui::setBoolStyleProperty(m_button, "extMute", false);
        m_available = true;
        break;
    }
    applyEnabling();
}

QList<AbstractControl::PlacedWidget> CtlMute::widgets() const
{
    return {{m_button, 5}};
}

void CtlMute::setEnabled(bool enabled)
{
    m_enabled = enabled;
    applyEnabling();
}

void CtlMute::applyEnabling()
{
    m_button->setEnabled(m_enabled && m_available);
}

} // namespace CusConUI
