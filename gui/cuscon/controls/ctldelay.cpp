/*
 * Wraps one delay editor that is a child of the panel. Values go straight to the editor, and its
 * changes are relayed as valueEdited.
 */
#include "cuscon/controls/ctldelay.h"

#include "common/editors/delay192editor.h"

namespace CusConUI {

namespace {
// About 52 s.
constexpr double MaxDelay192 = 9999999.0;
} // namespace

CtlDelay::CtlDelay(QWidget *panel)
    : AbstractControl(panel)
{
    using Unit = PxaGui::Delay192Editor::Unit;
    m_editor = new PxaGui::Delay192Editor(panel);
    m_editor->setObjectName(QStringLiteral("delayEditor"));
    m_editor->setUnits({Unit::Ms, Unit::Mm, Unit::M, Unit::Ft, Unit::Samples192});
    // The limits count 1/192 ms: 9999999 / 192 gives about 52083 ms.
    m_editor->setRange(0.0, MaxDelay192);
    connect(m_editor, &PxaGui::Delay192Editor::valueChanged, this, &AbstractControl::valueEdited);
}

void CtlDelay::setOverflow(bool overflow)
{
    m_editor->setOverflow(overflow);
}

void CtlDelay::setValue(const QVariant &value)
{
    m_editor->setValue(value);
}

QList<AbstractControl::PlacedWidget> CtlDelay::widgets() const
{
    // Four columns leave the last column of the grid row to the bypass button.
    return {{m_editor, 4}};
}

void CtlDelay::setEnabled(bool enabled)
{
    m_editor->setEnabled(enabled);
}

} // namespace CusConUI
