#include "common/plots/eqmarker.h"

#include "common/plots/eqbandplot.h"
#include "common/styleparams/styleconstants.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <cmath>

EqMarker::EqMarker(int row, const EqBandPlot *plot, QWidget *canvas)
    : QLabel(canvas),
      m_row(row),
      m_plot(plot),
      m_typeActions(new QActionGroup(this)),
      m_constants(PxaGui::StyleConstants::instance())
{
    m_icon = m_constants->numberIcons.value(row);
    const QStringList names{tr("Low Pass 6"),   tr("Low Pass 12"),  tr("High Pass 6"), tr("High Pass 12"),
                            tr("Bell"),         tr("Low Shelf 6"),  tr("Low Shelf 12"), tr("High Shelf 6"),
                            tr("High Shelf 12"), tr("Allpass 6"),   tr("Allpass 12")};
    for (int type = 0; type < names.size(); ++type) {
        auto *action = new QAction(names[type], m_typeActions);
        action->setCheckable(true);
        action->setProperty("typeId", type);
    }
    m_typeActions->setExclusive(true);
    connect(m_typeActions, &QActionGroup::triggered, this,
            [this](QAction *action) { emit typeChosen(m_row, action->property("typeId").toInt()); });
    setTypeId(m_type);
    hide();
    updateAppearance();
}

void EqMarker::setTypeId(int type)
{
    m_type = type;
    const QList<QAction *> actions = m_typeActions->actions();
    if (type >= 0 && type < actions.size())
        actions[type]->setChecked(true);
}

QPoint EqMarker::hotSpot() const
{
    const QSize hint = sizeHint();
    return QPoint(int(std::round(hint.width() * 0.5)), int(std::round(hint.height() * 0.5)));
}

void EqMarker::moveHotSpotTo(const QPoint &canvasPoint)
{
    move(canvasPoint - hotSpot());
}

void EqMarker::setPosition(double frequency, double gain)
{
    double shown = gain;
    if (m_type >= 0 && m_type <= 3)
        shown = -3.0;
    else if (m_type == 9 || m_type == 10)
        shown = 0.0;
    moveHotSpotTo(m_plot->bandPoint(frequency, shown));
}

double EqMarker::frequency() const
{
    return std::round(m_plot->frequencyAt(position().x()));
}

double EqMarker::gain() const
{
    double value = m_plot->gainAt(position().y());
    if (m_type == 0 || m_type == 2)
        value = -6.0;
    else if (m_type == 1 || m_type == 3)
        value = -12.0;
    else if (m_type == 9 || m_type == 10)
        value = 0.0;
    return std::round(value * 10.0) * 0.1;
}

void EqMarker::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    updateAppearance();
}

void EqMarker::setGrabbed(bool grabbed)
{
    if (grabbed == m_grabbed)
        return;
    m_grabbed = grabbed;
    if (grabbed)
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    else
        QApplication::restoreOverrideCursor();
}

void EqMarker::updateAppearance()
{
    const int size = m_constants->numberIconSize;
    const int hoveredSize = m_constants->hoveredNumberIconSize;
    if ((m_hovered || m_highlighted) && isEnabled()) {
        setMargin(0);
        setPixmap(m_icon.pixmap(QSize(hoveredSize, hoveredSize), QIcon::Active));
    } else {
        setMargin((hoveredSize - size) / 2);
        setPixmap(m_icon.pixmap(QSize(size, size), QIcon::Normal));
    }
    // Keep the hot spot where it is while the size changes.
    const QPoint spot = position();
    resize(sizeHint());
    moveHotSpotTo(spot);
    update();
}

QMenu *EqMarker::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (m_bandAction)
        menu->addAction(m_bandAction);
    menu->addSeparator();
    menu->addActions(m_typeActions->actions());
    return menu;
}

void EqMarker::enterEvent(QEvent *event)
{
    m_hovered = true;
    updateAppearance();
    emit hoverChanged(true);
    QLabel::enterEvent(event);
}

void EqMarker::leaveEvent(QEvent *event)
{
    m_hovered = false;
    updateAppearance();
    emit hoverChanged(false);
    QLabel::leaveEvent(event);
}

void EqMarker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        updateAppearance();
        setGrabbed(false);
    }
    QLabel::changeEvent(event);
}

void EqMarker::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested();
    QMenu *menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
