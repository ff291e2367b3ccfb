#pragma once

// A working scenario for the venue views: the listener objects' fixture with
// loudspeaker systems inserted as rows, audience areas and positions added
// through the model, a simulation whose level is an analytic function of the
// point, and the mouse and key events a user gives a plot canvas.

#include <QApplication>
#include <QMouseEvent>
#include <QVector3D>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include "fakevenuesimulation.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/listenerareaobject.h"
#include "pxl/scenario/listenerposition.h"
#include "pxl/scenario/listenerrig.h"
#include "pxl/scenario/loudspeakersystemobject.h"

namespace VenueRig {

// Rows of a loudspeaker system without components.
inline QStringList speakerRows(int id, const QString &name, double x, double y, double z, double phi)
{
    return {QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', NULL);").arg(id).arg(name),
            QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, pos_z, "
                           "dir_phi, gain) VALUES (%1, 'LA12', %2, %3, %4, %5, 0);")
                .arg(id)
                .arg(x)
                .arg(y)
                .arg(z)
                .arg(phi)};
}

class Venue
{
public:
    explicit Venue(const QStringList &edits = {}) : rig(edits) {}

    bool ok() const { return rig.ok; }
    Pxl::ListenerObjectsModel *listeners() const { return rig.model(); }
    Pxl::DevicesModel *devices() const { return rig.manager->devicesModel(); }
    Pxl::LoudspeakerSystemObject *system(const QString &name) const
    {
        for (Pxl::LoudspeakerSystemObject *s : devices()->loudspeakerSystems()) {
            if (s->name() == name)
                return s;
        }
        return nullptr;
    }

    // A rectangle whose front edge is centred on the point: length along
    // dir_phi (counter-clockwise from x), width across.
    Pxl::ListenerAreaObject *addRectangle(const QPointF &front, double phi, double length, double width,
                                          double rise = 0.0, const QString &name = QString())
    {
        const int id = listeners()->addListenerObject(1);
        auto *area = qobject_cast<Pxl::ListenerAreaObject *>(listeners()->objectAt(listeners()->rowOfId(id)));
        if (!area)
            return nullptr;
        area->setValue(QStringLiteral("pos_x"), front.x());
        area->setValue(QStringLiteral("pos_y"), front.y());
        area->setValue(QStringLiteral("dir_phi"), phi);
        area->setValue(QStringLiteral("rect.pos_x"), length);
        area->setValue(QStringLiteral("rect.pos_y"), width);
        area->setValue(QStringLiteral("rect.pos_z"), rise);
        if (!name.isEmpty())
            area->setValue(QStringLiteral("name"), name);
        return area;
    }
    Pxl::ListenerAreaObject *addArea(int type)
    {
        const int id = listeners()->addListenerObject(type);
        return qobject_cast<Pxl::ListenerAreaObject *>(listeners()->objectAt(listeners()->rowOfId(id)));
    }
    Pxl::ListenerPosition *addPosition(const QVector3D &at, double phi = 0.0, const QString &name = QString())
    {
        const int id = listeners()->addListenerObject(0);
        auto *position = qobject_cast<Pxl::ListenerPosition *>(listeners()->objectAt(listeners()->rowOfId(id)));
        if (!position)
            return nullptr;
        position->setValue(QStringLiteral("pos_x"), double(at.x()));
        position->setValue(QStringLiteral("pos_y"), double(at.y()));
        position->setValue(QStringLiteral("pos_z"), double(at.z()));
        position->setValue(QStringLiteral("dir_phi"), phi);
        if (!name.isEmpty())
            position->setValue(QStringLiteral("name"), name);
        return position;
    }

    ListenerRig::Rig rig;
    FakeVenueSimulation simulation;
};

// The canvas pixel of a plot point.
inline QPoint canvasPoint(const QwtPlot *plot, const QPointF &point)
{
    return QPoint(qRound(plot->canvasMap(QwtPlot::xBottom).transform(point.x())),
                  qRound(plot->canvasMap(QwtPlot::yLeft).transform(point.y())));
}

inline QPointF plotPoint(const QwtPlot *plot, const QPoint &canvasPixel)
{
    return QPointF(plot->canvasMap(QwtPlot::xBottom).invTransform(canvasPixel.x()),
                   plot->canvasMap(QwtPlot::yLeft).invTransform(canvasPixel.y()));
}

// A mouse event on the plot's canvas, as the window system delivers it (the
// canvas passes what it does not take on to the plot).
inline void mouse(QwtPlot *plot, QEvent::Type type, const QPoint &canvasPixel,
                  Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons buttons = Qt::NoButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *canvas = plot->canvas();
    QMouseEvent event(type, canvasPixel, canvas->mapToGlobal(canvasPixel), button, buttons, modifiers);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(canvas, &event);
}

inline void moveTo(QwtPlot *plot, const QPoint &pixel, Qt::MouseButtons buttons = Qt::NoButton,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(plot, QEvent::MouseMove, pixel, Qt::NoButton, buttons, modifiers);
}

inline void press(QwtPlot *plot, const QPoint &pixel, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(plot, QEvent::MouseButtonPress, pixel, button, button, modifiers);
}

inline void release(QwtPlot *plot, const QPoint &pixel, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(plot, QEvent::MouseButtonRelease, pixel, button, Qt::NoButton, modifiers);
}

// Mode keys go to the window; the views see them only while the pointer is
// over them.
inline void hoverOver(QWidget *view)
{
    view->setAttribute(Qt::WA_UnderMouse, true);
}

} // namespace VenueRig
