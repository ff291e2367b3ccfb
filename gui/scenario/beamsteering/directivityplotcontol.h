#pragma once

#include "common/containers/plotcontrol.h"
#include "pxa/acoustics/point.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

// The strip over the directivity plot's canvas: the normalisation (to the
// level on one axis, whose angle it shows, or to the maximum) and the
// evaluation circle (centre x and z in the array's own frame, radius). It
// only edits and signals; the plot reads the values.
class DirectivityPlotContol : public PlotControl
{
    Q_OBJECT
public:
    explicit DirectivityPlotContol(QWidget *parent);

    // 0 Axis, 1 Maximum.
    int normalisation() const;
    // Degrees.
    double axisAngle() const;
    // (x, 0, z), metres.
    Pxa::Point centre() const;
    double radius() const;
    // Shows centre and radius without emitting geometryChanged; a centre off
    // the plane y = 0 is logged and shown without its y.
    void setGeometry(const Pxa::Point &centre, double radius);

    QComboBox *normalisationBox() const { return m_normalisation; }
    QDoubleSpinBox *axisAngleBox() const { return m_axisAngle; }
    QDoubleSpinBox *centreXBox() const { return m_centreX; }
    QDoubleSpinBox *centreZBox() const { return m_centreZ; }
    QDoubleSpinBox *radiusBox() const { return m_radius; }
    QPushButton *resetButton() const { return m_reset; }

signals:
    void normalizationChanged();
    void geometryChanged();
    void resetGeometryRequested();

private:
    void onNormalisationBoxChanged(int index);

    QComboBox *m_normalisation;
    QDoubleSpinBox *m_axisAngle;
    QDoubleSpinBox *m_centreX;
    QDoubleSpinBox *m_centreZ;
    QDoubleSpinBox *m_radius;
    QPushButton *m_reset;
};
