/*
 * Presents one riggable object at a time on a Qwt plot and lets its owner swap the object or the
 * perspective. The object is held through a QPointer, so it reads as null once destroyed, and the
 * connections are kept in a list beside it. Colours and brushes are Qt properties, which lets a
 * style sheet set them with qproperty entries. The perspective lives both in the plot and in its
 * picker, so a change has to reach the two of them.
 */
#pragma once

#include <QBrush>
#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QVector>

#include <qwt_plot.h>

#include "common/plots/stylableplotpicker.h"
#include "pxl/scenario/riggabledeviceobject.h"

class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotMarker;
class SpeakerSidePlotItem;

// A riggable loudspeaker system drawn in metres: the outlines of its
// components with their aim lines and, from the side, its centre of gravity,
// the pin points of its rigging frame, the chosen pin point and the line
// between them. The scales keep metres equal in both directions.
class RiggingPlot : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
    Q_PROPERTY(QColor gravityCenterColor READ gravityCenterColor WRITE setGravityCenterColor)
    Q_PROPERTY(QBrush gravityCenterBrush READ gravityCenterBrush WRITE setGravityCenterBrush)
    Q_PROPERTY(QColor pinPointColor READ pinPointColor WRITE setPinPointColor)
    Q_PROPERTY(QBrush pinPointBrush READ pinPointBrush WRITE setPinPointBrush)
    Q_PROPERTY(QColor speakerEdgeColor READ speakerEdgeColor WRITE setSpeakerEdgeColor)
    Q_PROPERTY(QColor aimLineBaseColor READ aimLineBaseColor WRITE setAimLineBaseColor)
public:
    // The numbers equal the entry positions in RiggingPlotControl's box, whose index goes straight
    // into setPerspective, so both orders must change together.
    enum Perspective { Side = 0, Top = 1, Oblique = 2 };
    Q_ENUM(Perspective)

    // The tracker text of the mouse position in the current perspective.
    class PlotPicker : public StylablePlotPicker
    {
    public:
        explicit PlotPicker(QWidget *canvas);
        // Only stores the value. The picker keeps its own copy and does not ask the plot for it.
        void setPerspective(Perspective perspective) { m_perspective = perspective; }
        QString trackerString(const QPointF &position) const override;

    private:
        Perspective m_perspective = Side;
    };

    explicit RiggingPlot(QWidget *parent = nullptr);
    ~RiggingPlot() override;

    void setObject(Pxl::RiggableDeviceObject *object);
    // Null when no object is set, and also after the object was destroyed elsewhere, so callers
    // must check it.
    Pxl::RiggableDeviceObject *object() const { return m_object; }
    // Takes an int because the chooser hands over its combo box index: 0 is Side, 1 is Top, 2 is
    // Oblique.
    void setPerspective(int perspective);
    Perspective perspective() const { return m_perspective; }
    void fitScales();

    // Grid and font settings have no member of their own in this class, unlike the colours and
    // brushes below.
    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);
    QColor gravityCenterColor() const { return m_gravityCenterColor; }
    void setGravityCenterColor(const QColor &colour);
    QBrush gravityCenterBrush() const { return m_gravityCenterBrush; }
    void setGravityCenterBrush(const QBrush &brush);
    QColor pinPointColor() const { return m_pinPointColor; }
    void setPinPointColor(const QColor &colour);
    QBrush pinPointBrush() const { return m_pinPointBrush; }
    void setPinPointBrush(const QBrush &brush);
    QColor speakerEdgeColor() const { return m_speakerEdgeColor; }
    void setSpeakerEdgeColor(const QColor &colour);
    QColor aimLineBaseColor() const { return m_aimLineBaseColor; }
    // Stores the colour and nothing more: no redraw starts here, so a new value shows only once
    // something reads it again.
    void setAimLineBaseColor(const QColor &colour) { m_aimLineBaseColor = colour; }

    // What the plot shows, for its owner's checks and the report.
    PlotPicker *picker() const { return m_picker; }
    SpeakerSidePlotItem *sideItem() const { return m_sideItem; }
    QwtPlotGrid *grid() const { return m_grid; }
    QwtPlotMarker *gravityMarker() const { return m_gravityMarker; }
    QwtPlotMarker *pinpointMarker() const { return m_pinpointMarker; }
    QwtPlotCurve *pinpointSet() const { return m_pinpointSet; }
    QwtPlotCurve *hangLine() const { return m_hangLine; }

public slots:
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onObjectKeyChanged(const QString &key);
    void updateAll();
    void updateProjection();
    void updateMarkers();
    void setMarkersVisible(bool visible);
    void rebuildGravitySymbol();
    void rebuildPinpointSymbols();
    void rebuildPinpointSetSymbol();

    // Does not own the object or keep it alive.
    QPointer<Pxl::RiggableDeviceObject> m_object;
    QVector<QMetaObject::Connection> m_connections;
    PlotPicker *m_picker = nullptr;
    QwtPlotGrid *m_grid = nullptr;
    SpeakerSidePlotItem *m_sideItem = nullptr;
    QwtPlotMarker *m_gravityMarker = nullptr;
    QwtPlotMarker *m_pinpointMarker = nullptr;
    QwtPlotCurve *m_pinpointSet = nullptr;
    QwtPlotCurve *m_hangLine = nullptr;
    // Starts equal to the picker's own default, so the two agree before the first setPerspective.
    Perspective m_perspective = Side;

    // These defaults hold until a style sheet or a caller sets the properties.
    QColor m_gravityCenterColor = Qt::white;
    QBrush m_gravityCenterBrush = QBrush(Qt::black, Qt::SolidPattern);
    QColor m_pinPointColor = Qt::white;
    QBrush m_pinPointBrush = QBrush(Qt::black, Qt::SolidPattern);
    QColor m_speakerEdgeColor = Qt::white;
    QColor m_aimLineBaseColor = Qt::blue;
};
