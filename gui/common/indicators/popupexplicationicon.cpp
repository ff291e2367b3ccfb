/*
 * Toggles a separate label window under the icon and keeps it in step with the icon and the window
 * around it. A press on the icon opens or closes the label; hideEvent, moveEvent and an event
 * filter on the window close it or move it along. Both members are guarded pointers that turn null
 * when their object is destroyed, hence the null checks. The isActive property is set again
 * whenever the label is toggled or closed here.
 */
#include "common/indicators/popupexplicationicon.h"

#include "common/utils/guiutils.h"

#include <QEvent>
#include <QMouseEvent>

PopUpExplicationIcon::PopUpExplicationIcon(const QPixmap &pixmap, QWidget *parent)
    : PopUpExplicationIcon(parent)
{
    setPixmap(pixmap);
}

PopUpExplicationIcon::PopUpExplicationIcon(QWidget *parent) : QLabel(parent)
{
    m_window = parent ? parent->window() : nullptr;
    m_label = new QLabel(m_window);
    m_label->setProperty("popUp", true);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::RichText);
    // As a tool window the label is positioned in global coordinates although it has a parent,
    // which is why placePopUp maps to global.
    m_label->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_label->hide();
    setCursor(Qt::WhatsThisCursor);
    if (m_window)
        m_window->installEventFilter(this);
}

PopUpExplicationIcon::~PopUpExplicationIcon()
{
    // The label belongs to the window; without a window it is ours.
    if (m_label && !m_label->parent())
        delete m_label;
}

void PopUpExplicationIcon::setExplication(const QString &text)
{
    m_label->setText(text);
}

bool PopUpExplicationIcon::isExplicationShown() const
{
    return m_label && m_label->isVisible();
}

QPoint PopUpExplicationIcon::placePopUp() const
{
    return mapToGlobal(rect().bottomLeft());
}

void PopUpExplicationIcon::hideExplication()
{
    if (m_label)
        m_label->hide();
    PxaGui::setBoolStyleProperty(this, "isActive", false);
}

void PopUpExplicationIcon::mousePressEvent(QMouseEvent *event)
{
    if (!m_label)
        return QLabel::mousePressEvent(event);
    if (m_label->isHidden()) {
        m_label->move(placePopUp());
        m_label->show();
    } else {
        m_label->hide();
    }
    PxaGui::setBoolStyleProperty(this, "isActive", m_label->isVisible());
}

void PopUpExplicationIcon::hideEvent(QHideEvent *event)
{
    // The label is a window of its own and would stay on the screen when the icon disappears.
    hideExplication();
    QLabel::hideEvent(event);
}

void PopUpExplicationIcon::moveEvent(QMoveEvent *event)
{
    hideExplication();
    QLabel::moveEvent(event);
}

bool PopUpExplicationIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && isExplicationShown()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            hideExplication();
            break;
        // When the window moves, the icon keeps its place inside its parent and gets no moveEvent,
        // so the label has to follow here.
        case QEvent::Move:
        case QEvent::Resize:
            m_label->move(placePopUp());
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}
