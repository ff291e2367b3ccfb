/*
 * Builds a row of three mutually exclusive, checkable buttons whose group ids are the Pc::EqMode
 * values, so the id of the checked button can be cast straight back into the mode that modeChanged
 * carries.
 */
#include "controller/eq/toggleeqsrcplotcontrol.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

ToggleEqSrcPlotControl::ToggleEqSrcPlotControl(QWidget *parent)
    : PlotControl(TopRight, parent)
    , m_group(new QButtonGroup(this))
{
    // The mode travels in signals that queued connections and spies read by name.
    qRegisterMetaType<Pc::EqMode>();
    setObjectName(QStringLiteral("ToggleEqSrcPlotControl"));
    setWindowTitle(tr("Form"));
    resize(306, 56);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);

    struct Button
    {
        const char *name;
        const char *text;
        const char *blockPos;
        Pc::EqMode mode;
    };
    // QT_TR_NOOP only marks the literals for translation; tr() in the loop looks them up at run
    // time.
    const Button buttons[] = {
        {"buttonLocal", QT_TR_NOOP("Local"), QT_TR_NOOP("left"), Pc::Local},
        {"buttonCusCon", QT_TR_NOOP("External"), QT_TR_NOOP("centre"), Pc::CusCon},
        {"buttonTotal", QT_TR_NOOP("Total"), QT_TR_NOOP("right"), Pc::Total},
    };
    m_group->setExclusive(true);
    for (const Button &b : buttons) {
        auto *button = new QPushButton(tr(b.text), this);
        button->setObjectName(QLatin1String(b.name));
        button->setProperty("blockPos", tr(b.blockPos));
        button->setCheckable(true);
        button->setChecked(b.mode == Pc::Total);
        layout->addWidget(button);
        m_group->addButton(button, int(b.mode));
    }
    // buttonClicked follows clicks, not setChecked(): the preset Total button announces nothing,
    // and code that checks a button must inform listeners itself. Clicking the button that is
    // already checked emits its mode again.
    connect(m_group, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this,
            [this] { emit modeChanged(Pc::EqMode(m_group->checkedId())); });
    place();
}
