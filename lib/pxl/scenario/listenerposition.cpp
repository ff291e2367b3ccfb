/*
 * Keeps the sound level of one listener position current without blocking the caller, and draws
 * its map pin. A change of position or of the audio system enters through invalidateSpl(), which
 * drops the level and restarts a short timer. The timeout asks the simulation for a future, and
 * the watcher brings the outcome to onSplComputed(). The flag m_splValid decides whether the
 * stored level or noLevel() is read, so both slots have to keep it in step with m_splTotal.
 */
#include "pxl/scenario/listenerposition.h"

#include "pxl/scenario/listenerlevelsource.h"
#include "pxl/scenario/listenerobjectsmodel.h"
#include "pxl/scenario/listenerobjectstyle.h"

#include <QPainter>
#include <QPixmap>

#include <limits>

namespace Pxl {

ListenerPosition::ListenerPosition(ListenerObjectsModel *model, const QSqlRecord &row)
    : ListenerObject(model, row)
{
    m_splTimer.setSingleShot(true);
    m_splTimer.setInterval(10);
    connect(&m_splTimer, &QTimer::timeout, this, &ListenerPosition::startSplComputation);
    connect(&m_splWatcher, &QFutureWatcherBase::finished, this, &ListenerPosition::onSplComputed);
    if (ListenerLevelSource *simulation = model ? model->simulation() : nullptr)
        connect(simulation, &ListenerLevelSource::audioSystemChanged, this, &ListenerPosition::invalidateSpl);
}

ListenerPosition::~ListenerPosition()
{
    // The signals are cut before the cancel, so no finished signal can call into an object that is
    // being destroyed.
    m_splWatcher.disconnect(this);
    m_splWatcher.cancel();
}

double ListenerPosition::noLevel()
{
    // For a floating type min() is the smallest positive number, so lowest() is needed to get
    // below real levels.
    return std::numeric_limits<double>::lowest();
}

float ListenerPosition::directionAngle()
{
    return valueAt(6).toFloat();
}

QVector<ListenerObject::WeightedPoint> ListenerPosition::weightedPoints(double)
{
    // A single point carries the whole weight, so the density has no effect.
    return {WeightedPoint{position(), 1.0}};
}

QRectF ListenerPosition::boundingRect()
{
    // The small extent keeps the rectangle from being empty; Qt ignores empty rectangles when it
    // unites them.
    return QRectF(valueAt(3).toDouble(), valueAt(4).toDouble(), 0.1, 0.1);
}

QPixmap ListenerPosition::pinPixmap(const QColor &border, const QColor &fill)
{
    QPixmap pixmap(23, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect circle = QRect(0, 0, 23, 23).adjusted(1, 1, -1, -1);
    const QPolygonF point({QPointF(4.5, 20), QPointF(11.5, 31), QPointF(18.5, 20)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(fill, Qt::SolidPattern));
    // Qt counts in sixteenths of a degree: the arc starts at -50 degrees and spans 280, which
    // leaves an 80 degree gap at the bottom where the tip joins.
    painter.drawChord(circle, -800, 4480);
    painter.drawPolygon(point);
    painter.setPen(QPen(QBrush(border, Qt::SolidPattern), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(circle, -800, 4480);
    painter.drawPolyline(point);
    return pixmap;
}

QIcon ListenerPosition::icon()
{
    // Drawn on first use after a change of colour (pixmaps need the GUI).
    const QColor fill = colour();
    if (!m_iconValid || fill != m_iconColour) {
        const ListenerObjectStyle &style = ListenerObjectStyle::instance();
        m_cachedIcon = QIcon(pinPixmap(style.border(), fill));
        m_cachedIcon.addPixmap(pinPixmap(style.borderActive(), fill), QIcon::Active, QIcon::Off);
        m_iconColour = fill;
        m_iconValid = true;
    }
    return m_cachedIcon;
}

void ListenerPosition::beforeValueSet(const QString &key, const QVariant &)
{
    // The icon follows the colour when it is next drawn.
    if (key == QLatin1String("colour"))
        m_iconValid = false;
}

void ListenerPosition::afterValueSet(const QString &key, const QVariant &)
{
    // The prefix leaves out dir_phi, so turning the listener keeps the known level.
    if (key.startsWith(QLatin1String("pos_")))
        invalidateSpl();
}

QVariant ListenerPosition::calcValue(const QString &name)
{
    if (name == QLatin1String("spl_total"))
        return m_splValid ? m_splTotal : noLevel();
    return ListenerObject::calcValue(name);
}

void ListenerPosition::invalidateSpl()
{
    // The flag is cleared on the first change, so a run of changes during a drag announces the
    // loss once.
    if (m_splValid) {
        m_splValid = false;
        emit somethingChanged(QStringLiteral("calc.spl_total"));
    }
    m_splWatcher.cancel();
    // Starting a running timer sets it back to its full interval, so changes at 0, 4 and 8 ms lead
    // to one request at about 18 ms.
    m_splTimer.start();
}

void ListenerPosition::startSplComputation()
{
    ListenerLevelSource *simulation = listenerModel() ? listenerModel()->simulation() : nullptr;
    if (!simulation)
        return;
    const QFuture<double> future = simulation->splAt(position());
    if (future != m_splWatcher.future())
        m_splWatcher.setFuture(future);
}

void ListenerPosition::onSplComputed()
{
    const QFuture<double> future = m_splWatcher.future();
    // A cancelled future can still report that it finished, and it may hold no result; both cases
    // are sorted out before result() is called.
    if (m_splWatcher.isCanceled() || future.resultCount() == 0) {
        m_splValid = false;
    } else {
        // A failed computation must not leave this slot as an exception.
        try {
            m_splTotal = future.result();
            m_splValid = true;
        } catch (...) {
            m_splValid = false;
        }
    }
    emit somethingChanged(QStringLiteral("calc.spl_total"));
}

} // namespace Pxl
