/*
 * Draws each source of a delay alignment model as a vertical line standing at its arrival time.
 * setModel creates the map that owns the bars and ties it to the model through a synchronizer;
 * before that there is nothing to draw. Changes of the model's data and of the highlighted source
 * go through updateAll, which redoes the bars at once on a visible plot and otherwise marks the
 * map stale for showEvent to catch up. The map settles visibility, pen and label for each source,
 * and its refresh fits the time axis and replots.
 */
#include "scenario/analysis/delayalignmentplot.h"

#include <QLocale>
#include <QPen>
#include <QShowEvent>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_shapeitem.h>
#include <qwt_scale_div.h>

#include <cmath>

#include "common/plots/stylableplotpicker.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/synchronizedmap.h"
#include "pxl/scenario/synchronizer.h"
#include "scenario/analysis/delayalignmentmodel.h"
#include "scenario/venue/plotitemlabel.h"
#include <qwt_text.h>

namespace {

// "12.5 ms | 87.0 dB" under the mouse, always shown.
class DelayAlignmentPicker : public StylablePlotPicker
{
public:
    explicit DelayAlignmentPicker(QWidget *canvas)
        : StylablePlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::NoRubberBand, QwtPicker::AlwaysOn, canvas)
    {
        // The tracker machine follows the mouse without any button pressed. The picker takes
        // ownership of it.
        setStateMachine(new QwtPickerTrackerMachine);
    }
    QString trackerString(const QPointF &position) const override
    {
        const QLocale locale;
        return QStringLiteral("%1 ms | %2 dB")
            .arg(locale.toString(position.x(), 'f', 1), locale.toString(position.y(), 'f', 1));
    }
};

// Falls back to fixed colours while there is no style instance. Unknown shares the default branch
// with the irrelevant class; updateItem tells it apart by a dotted pen.
QColor delayAlignmentPlotColour(DelayAlignmentModel::Category category)
{
    GlobalStyleParams *style = GlobalStyleParams::instance();
    switch (category) {
    case DelayAlignmentModel::Reference:
        return style ? style->delayAlignColourReference() : QColor(Qt::white);
    case DelayAlignmentModel::Contributing:
        return style ? style->delayAlignColourContributing() : QColor(Qt::blue);
    case DelayAlignmentModel::Incorrect:
        return style ? style->delayAlignColourIncorrect() : QColor(Qt::red);
    default:
        return style ? style->delayAlignColourIrrelevant() : QColor(Qt::gray);
    }
}

} // namespace

// A source's bar and label.
struct DelayAlignmentBar
{
    // The plot does not own the two items, since its auto-delete is off; this struct frees them.
    DelayAlignmentBar(QwtPlot *plot) : shape(new QwtPlotShapeItem), label(new PlotItemLabel(0))
    {
        shape->attach(plot);
        label->attach(plot);
    }
    // Deleting a Qwt item detaches it from its plot, so the plot must still exist when a bar goes.
    ~DelayAlignmentBar()
    {
        delete shape;
        delete label;
    }
    QwtPlotShapeItem *shape;
    PlotItemLabel *label;
};

class DelayAlignmentPlot::SourcesMap : public Pxl::SynchronizedMap<Pxl::LoudspeakerSystemObject, DelayAlignmentBar>
{
public:
    explicit SourcesMap(DelayAlignmentPlot *plot) : m_plot(plot) {}

    void updateEverything() { updateAll(); }
    DelayAlignmentBar *barOf(Pxl::LoudspeakerSystemObject *source) const { return itemOf(source); }
    // Whether a change came while the plot was hidden (and waits for its
    // next show).
    bool stale() const { return m_stale; }
    void markStale() { m_stale = true; }

protected:
    DelayAlignmentBar *createItem(Pxl::LoudspeakerSystemObject *source) override
    {
        auto *bar = new DelayAlignmentBar(m_plot);
        // Plain text keeps a name that contains markup from being rendered as rich text.
        bar->shape->setTitle(QwtText(source->name(), QwtText::PlainText));
        return bar;
    }

    void updateItem(Pxl::LoudspeakerSystemObject *source, DelayAlignmentBar *bar) override
    {
        // A hidden plot (another tab shown) is brought up to date when it is
        // shown: each move of a system would otherwise redo it unseen.
        if (!m_plot->isVisible()) {
            m_stale = true;
            return;
        }
        bar->shape->setTitle(QwtText(source->name(), QwtText::PlainText));
        DelayAlignmentModel *model = m_plot->model();
        if (!model)
            return;
        const DelayAlignmentModel::Value t = model->arrivalTimeOf(source);
        // Value may hold something other than a number, so isNumber has to come before std::get. A
        // source without a time, or of another auto-EQ than the reference, loses both bar and
        // label and keeps its old pen and shape until it qualifies again.
        if (!model->sameAutoEqAsReference(source) || !DelayAlignmentModel::isNumber(t)) {
            bar->shape->setVisible(false);
            bar->label->setVisible(false);
            return;
        }
        bar->shape->setVisible(true);
        const double time = std::get<double>(t);
        const DelayAlignmentModel::Value l = model->levelOf(source);
        const bool hasLevel = DelayAlignmentModel::isNumber(l);
        // Without a level the line runs to 500, far past the top of the 0 to 120 scale, so it
        // crosses the whole canvas.
        const double top = hasLevel ? std::get<double>(l) : 500.0;
        const DelayAlignmentModel::Category category = model->category(source);
        QPen pen(delayAlignmentPlotColour(category), 1.0, Qt::SolidLine);
        // A pen of width 0 is cosmetic: one pixel wide whatever the painter's scaling.
        if (category == DelayAlignmentModel::Unknown)
            pen = QPen(delayAlignmentPlotColour(category), 0.0, Qt::DotLine);
        if (source == m_plot->highlightedSource()) {
            pen.setWidthF(3.0);
            bar->label->setVisible(true);
            // A bar without a level has no visible tip to carry the label, so the label sits
            // halfway up the axis, at 60 on a 0 to 120 scale.
            const double upper = m_plot->axisScaleDiv(QwtPlot::yLeft).upperBound();
            bar->label->setAnchor(QPointF(time, hasLevel ? top : upper / 2.0));
            // The arguments are filled in together, so a source name containing "%2" is not taken
            // for a placeholder.
            bar->label->setText(QStringLiteral("%1\n(%2 | %3)")
                                    .arg(source->name(),
                                         DelayAlignmentModel::formatValue(t, QString::fromUtf8(
                                                                                 DelayAlignmentModel::kTimeSuffix)),
                                         DelayAlignmentModel::formatValue(
                                             l, QString::fromUtf8(DelayAlignmentModel::kLevelSuffix))),
                                QwtText::PlainText);
        } else {
            QColor colour = pen.color();
            colour.setAlphaF(0.8);
            pen.setColor(colour);
            bar->label->setVisible(false);
        }
        bar->shape->setPen(pen);
        // Both corners share the same x, so the rectangle collapses to a line drawn by the pen
        // alone: 12.5 ms at 87 dB runs from (12.5, 0) to (12.5, 87).
        bar->shape->setRect(QRectF(QPointF(time, 0.0), QPointF(time, top)));
    }

    void refresh() override
    {
        if (!m_plot->isVisible()) {
            m_stale = true;
            return;
        }
        // The flag is cleared here and not in updateItem, because the axis and the replot belong
        // to being up to date as well.
        m_stale = false;
        rescaleTimeAxis();
        m_plot->replot();
    }

    // Name feeds the title and label; the other keys are the position and ls.dir_phi. Newly
    // computed values come by the model's dataChanged instead.
    bool acceptsChange(const QString &key) override
    {
        return key == QLatin1String("name") || key == QLatin1String("ls.pos_x") || key == QLatin1String("ls.pos_y")
               || key == QLatin1String("ls.pos_z") || key == QLatin1String("ls.dir_phi");
    }

private:
    // Applies the same two conditions as updateItem, so a hidden bar does not stretch the axis.
    // The end is rounded up to a full hundred: 230 ms gives 300, 200 ms stays 200, and no usable
    // time at all gives 100.
    void rescaleTimeAxis()
    {
        DelayAlignmentModel *model = m_plot->model();
        double latest = 1.0;
        bool any = false;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            Pxl::LoudspeakerSystemObject *source = model->sourceAt(row);
            if (!source || !model->sameAutoEqAsReference(source))
                continue;
            const DelayAlignmentModel::Value t = model->arrivalTimeOf(source);
            if (!DelayAlignmentModel::isNumber(t))
                continue;
            latest = any ? std::max(latest, std::get<double>(t)) : std::get<double>(t);
            any = true;
        }
        if (!any)
            latest = 1.0;
        m_plot->setAxisScale(QwtPlot::xBottom, 0.0, std::ceil(latest / 100.0) * 100.0);
    }

    DelayAlignmentPlot *m_plot;
    // Starts true so that the first show runs an update even if no change was noted before it.
    bool m_stale = true;
};

DelayAlignmentPlot::DelayAlignmentPlot(QWidget *parent)
    : CurvePlot(parent, tr("t [ms]"), tr("SPL [dB]"))
{
    setAutoDelete(false);
    setAxisScale(QwtPlot::yLeft, 0.0, 120.0);
    m_picker = new DelayAlignmentPicker(canvas());
}

DelayAlignmentPlot::~DelayAlignmentPlot()
{
    // The bars go with the map (shared with its synchronizer) while the
    // plot they detach from still exists.
    delete m_synchronizer;
    m_map.reset();
}

// Needs a model that is not null and that outlives its use here, as m_model is a raw pointer. The
// old synchronizer goes before its map is replaced, which releases the old bars while the plot is
// alive.
void DelayAlignmentPlot::setModel(DelayAlignmentModel *model)
{
    m_model = model;
    delete m_synchronizer;
    m_map = std::make_shared<SourcesMap>(this);
    auto *synchronizer = new Pxl::Synchronizer(model, this);
    synchronizer->addMap(m_map);
    m_synchronizer = synchronizer;
    connect(model, &QAbstractItemModel::dataChanged, this, &DelayAlignmentPlot::updateAll);
    updateAll();
}

// Null clears the highlight. All bars are redone because the one losing the highlight must get its
// thin pen back and hide its label. The pointer is guarded and turns null if the source is
// deleted.
void DelayAlignmentPlot::setHighlightedSource(Pxl::LoudspeakerSystemObject *source)
{
    m_highlighted = source;
    updateAll();
}

Pxl::LoudspeakerSystemObject *DelayAlignmentPlot::highlightedSource() const
{
    return m_highlighted;
}

void DelayAlignmentPlot::updateAll()
{
    if (!m_map)
        return;
    if (isVisible())
        m_map->updateEverything();
    else
        m_map->markStale();
}

void DelayAlignmentPlot::showEvent(QShowEvent *event)
{
    // Qt already reports the widget as visible at this point, so the visibility checks in the map
    // let the update through.
    CurvePlot::showEvent(event);
    if (m_map && m_map->stale())
        m_map->updateEverything();
}

QColor DelayAlignmentPlot::fontColor() const
{
    // The picker is a child of the canvas and held by a guarded pointer, hence the null checks
    // here and in the accessors below.
    return m_picker ? m_picker->textColor() : QColor();
}

void DelayAlignmentPlot::setFontColor(const QColor &colour)
{
    if (m_picker)
        m_picker->setTextColor(colour);
}

QBrush DelayAlignmentPlot::fontBackground() const
{
    return m_picker ? m_picker->backgroundBrush() : QBrush();
}

void DelayAlignmentPlot::setFontBackground(const QBrush &brush)
{
    if (m_picker)
        m_picker->setBackgroundBrush(brush);
}

QString DelayAlignmentPlot::trackerText(const QPointF &point) const
{
    return m_picker ? m_picker->trackerString(point) : QString();
}
