#pragma once

#include <QBrush>
#include <QColor>

#include <memory>

#include <qwt_plot.h>

class DirectivityData;
class DirectivityPlotContol;
class QwtPlotGrid;
class QwtPlotSpectrogram;
class StylablePlotPicker;

namespace Pxl {
class BeamsteeringArray;
}

// The directivity of a beam-steering array as a colour map of level over
// frequency (100 Hz to 20 kHz) and angle (-90 to +90 degrees on a vertical
// circle), in steps of 3 dB from -30 to +3 dB relative to the level on one
// axis or to the maximum of each frequency. It computes in the GUI thread
// under a wait cursor; a refresh of a hidden plot waits for its next show.
// Before the first array the control changes and refresh requests do nothing.
class DirectivityPlot : public QwtPlot
{
    Q_OBJECT
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QBrush fontBackground READ fontBackground WRITE setFontBackground)

public:
    explicit DirectivityPlot(QWidget *parent = nullptr);
    ~DirectivityPlot() override;

    void setArray(std::shared_ptr<Pxl::BeamsteeringArray> array);
    // Recomputes and redraws now when visible, else at the next show.
    void refreshWhenVisible();

    QColor gridColor() const;
    void setGridColor(const QColor &colour);
    QColor fontColor() const;
    void setFontColor(const QColor &colour);
    QBrush fontBackground() const;
    void setFontBackground(const QBrush &brush);

    DirectivityPlotContol *control() const { return m_control; }
    // Null before the first array.
    DirectivityData *data() const { return m_data; }
    QwtPlotSpectrogram *spectrogram() const { return m_spectrogram; }
    bool isRefreshPending() const { return m_refreshPending; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void onNormalizationChanged();
    void onGeometryChanged();
    void onResetGeometryRequested();

    DirectivityPlotContol *m_control;
    QwtPlotSpectrogram *m_spectrogram;
    QwtPlotGrid *m_grid;
    StylablePlotPicker *m_picker;
    bool m_refreshPending = false;
    DirectivityData *m_data = nullptr;
};
