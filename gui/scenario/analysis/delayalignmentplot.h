#pragma once

#include <QBrush>
#include <QColor>
#include <QPointer>

#include <memory>

#include "common/plots/curveplot.h"
#include "common/plots/stylableplotpicker.h"

class DelayAlignmentModel;
class QShowEvent;

namespace Pxl {
class LoudspeakerSystemObject;
}

// One vertical bar per source of the delay alignment model, at its arrival
// time (ms) up to its level (dB), coloured by its class; the highlighted
// source is drawn thicker with its label. Only the sources of the
// reference's auto-EQ are shown.
class DelayAlignmentPlot : public CurvePlot
{
    Q_OBJECT
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)
public:
    class SourcesMap;

    explicit DelayAlignmentPlot(QWidget *parent = nullptr);
    ~DelayAlignmentPlot() override;

    void setModel(DelayAlignmentModel *model);
    DelayAlignmentModel *model() const { return m_model; }
    void setHighlightedSource(Pxl::LoudspeakerSystemObject *source);
    Pxl::LoudspeakerSystemObject *highlightedSource() const;

    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);

    StylablePlotPicker *picker() const { return m_picker; }
    // The tracker's text at a plot point.
    QString trackerText(const QPointF &point) const;
    const SourcesMap *sourcesMap() const { return m_map.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateAll();

    std::shared_ptr<SourcesMap> m_map;
    QObject *m_synchronizer = nullptr;
    QPointer<Pxl::LoudspeakerSystemObject> m_highlighted;
    QPointer<StylablePlotPicker> m_picker;
    DelayAlignmentModel *m_model = nullptr;
};
