/*
 * Builds two flat buttons side by side and passes their clicks on as the widget's own signals. The
 * constructor creates both buttons, so the two enabling methods can be called at any time after
 * it.
 */
#include "common/indicators/plusminuswidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

PlusMinusWidget::PlusMinusWidget(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(58, 24);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    // Without spacing and margins the buttons touch each other and fill the widget to its edge.
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_minusButton = new QPushButton(this);
    m_minusButton->setObjectName(QStringLiteral("minusButton"));
    m_minusButton->setFlat(true);
    m_minusButton->setIcon(QIcon(QStringLiteral(":/pxa_icons/remove_icon")));
    m_plusButton = new QPushButton(this);
    m_plusButton->setObjectName(QStringLiteral("plusButton"));
    m_plusButton->setFlat(true);
    m_plusButton->setIcon(QIcon(QStringLiteral("://resources/mono/plus32.png")));
    layout->addWidget(m_minusButton);
    layout->addWidget(m_plusButton);
    // A click is forwarded signal to signal, with no slot between; a disabled button forwards
    // none, because Qt gives it no clicks.
    connect(m_plusButton, &QPushButton::clicked, this, &PlusMinusWidget::plusClicked);
    connect(m_minusButton, &QPushButton::clicked, this, &PlusMinusWidget::minusClicked);
}

PlusMinusWidget::~PlusMinusWidget() = default;

void PlusMinusWidget::setMinusEnabled(bool enabled)
{
    m_minusButton->setEnabled(enabled);
}

void PlusMinusWidget::setPlusEnabled(bool enabled)
{
    m_plusButton->setEnabled(enabled);
}
