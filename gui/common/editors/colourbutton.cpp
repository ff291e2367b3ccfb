/*
 * Keeps one colour and shows it as the icon of an inner push button. A value set from outside and
 * a colour picked by the user both end in setColour, but only the pick emits valueChanged, so
 * loading a preset value does not come back as an edit.
 */
#include "common/editors/colourbutton.h"

#include <QDynamicPropertyChangeEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/prompt/prompter.h"
#include "common/utils/guiutils.h"

ColourButton::ColourButton(QWidget *parent) : AbstractPresetValueEditor(parent), m_button(new QPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_button, &QPushButton::clicked, this, &ColourButton::pick);
}

// A variant that converts to a colour, such as the string "#ff0000", is accepted; anything else
// leaves an invalid colour.
void ColourButton::setValue(const QVariant &value)
{
    if (value.userType() == QMetaType::QColor)
        setColour(value.value<QColor>());
    else if (value.canConvert<QColor>())
        setColour(value.value<QColor>());
    else
        setColour(QColor());
}

double ColourButton::value() const
{
    return 1.0;
}

void ColourButton::setText(const QString &text)
{
    m_button->setText(text);
}

void ColourButton::setDialogTitle(const QString &title)
{
    m_dialogTitle = title;
}

bool ColourButton::event(QEvent *event)
{
    if (event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
        // The event comes after the change, so property() gives the new value; for a removed
        // property that is an invalid variant, which removes it from the button too.
        m_button->setProperty(name.constData(), property(name.constData()));
        PxaGui::repolish(m_button);
    }
    return AbstractPresetValueEditor::event(event);
}

void ColourButton::setColour(const QColor &colour)
{
    m_colour = colour;
    QPixmap swatch(23, 23);
    swatch.fill(colour);
    m_button->setIcon(QIcon(swatch));
}

void ColourButton::pick()
{
    const QColor chosen = PxaGui::Prompter::instance().pickColour(this, m_colour, m_dialogTitle);
    // An invalid colour means nothing was chosen: the old colour stays and no signal goes out.
    if (!chosen.isValid())
        return;
    setColour(chosen);
    emit valueChanged(chosen);
}
