/*
 * Lets the user edit the range of one plot axis in two spin boxes laid over the axis widget.
 * eventFilter() opens and closes them, and showEditors() first loads them from the plot's current
 * interval. A changed value passes through setHiLimit() or setLoLimit(), which moves the other
 * box's bound and emits limitsChanged. Nothing here rescales the plot: a receiver of that signal
 * has to do it.
 */
#include "common/plots/axisadjuster.h"

#include "common/inputs/cautiousdoublespinbox.h"
#include "common/utils/guiutils.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMouseEvent>

#include <cmath>

#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

// The plot is the parent and so ends the adjuster's life. The step must be positive, as its
// logarithm is taken below.
AxisAdjuster::AxisAdjuster(int axis, double lowestLimit, double highestLimit, double step, QwtPlot *plot)
    : QObject(plot),
      m_axisWidget(plot->axisWidget(axis)),
      m_plot(plot),
      m_axis(axis),
      m_lowest(lowestLimit),
      m_highest(highestLimit),
      m_step(step),
      m_lower(new CautiousDoubleSpinBox),
      m_upper(new CautiousDoubleSpinBox)
{
    m_axisWidget->installEventFilter(this);
    m_upper->installEventFilter(this);
    m_lower->installEventFilter(this);
    m_upper->setParent(m_axisWidget);
    m_lower->setParent(m_axisWidget);

    // Enough decimals for the step's leading digit: 0.01 gives 2, 0.5 gives ceil(0.30) = 1, and 10
    // gives -1, which is raised to 0.
    const int decimals = std::max(0, int(std::lround(std::ceil(-std::log10(step)))));
    for (QDoubleSpinBox *box : {m_lower, m_upper}) {
        box->setDecimals(decimals);
        box->setSingleStep(step);
    }
    // The ranges are set before the connections below, so this setup emits no limitsChanged.
    m_upper->setMaximum(highestLimit);
    m_lower->setMaximum(m_upper->value() - step);
    m_upper->setMinimum(m_lower->value() + step);
    m_lower->setMinimum(lowestLimit);

    m_lower->hide();
    m_upper->hide();
    // With focus on the axis itself, a later click elsewhere brings a FocusOut that closes the
    // editors, even if neither box was entered.
    m_axisWidget->setFocusPolicy(Qt::ClickFocus);
    // The range is edited here: the axis says so.
    m_axisWidget->setCursor(Qt::PointingHandCursor);
    m_axisWidget->setToolTip(tr("Click to edit the range of this axis"));

    connect(m_upper, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &AxisAdjuster::setHiLimit);
    connect(m_lower, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &AxisAdjuster::setLoLimit);
    connect(m_upper, &QDoubleSpinBox::editingFinished, this, &AxisAdjuster::editedByUser);
    connect(m_lower, &QDoubleSpinBox::editingFinished, this, &AxisAdjuster::editedByUser);
}

void AxisAdjuster::setHiLimit(double x)
{
    // Keeps the boxes one step apart: with step 0.5 and x = 10, the lower box ends at 9.5.
    m_lower->setMaximum(x - m_step);
    emit limitsChanged(m_lower->value(), x);
}

void AxisAdjuster::setLoLimit(double x)
{
    m_upper->setMinimum(x + m_step);
    emit limitsChanged(x, m_upper->value());
}

void AxisAdjuster::setLimits(double lower, double upper)
{
    // Also ends the loop when a receiver of limitsChanged hands the same limits back.
    if (m_lower->value() == lower && m_upper->value() == upper)
        return;
    // Silences only this object's signals. The boxes still call setHiLimit() and setLoLimit(), so
    // their bounds follow, and receivers get one signal instead of up to three.
    const bool wasBlocked = blockSignals(true);
    m_upper->setValue(upper);
    m_lower->setValue(lower);
    blockSignals(wasBlocked);
    emit limitsChanged(lower, upper);
}

void AxisAdjuster::showEditors(bool show)
{
    if (show) {
        // The plot's range may have changed by other means while the boxes were hidden.
        const QwtInterval interval = m_plot->axisInterval(m_axis);
        if (interval.minValue() != m_lower->value() || interval.maxValue() != m_upper->value())
            setLimits(interval.minValue(), interval.maxValue());
        m_lower->show();
        m_upper->show();
    } else {
        m_lower->hide();
        m_upper->hide();
    }
    updateEditedStyle();
}

void AxisAdjuster::updateEditedStyle()
{
    // The lower box speaks for both, since they are shown and hidden together.
    PxaGui::setBoolStyleProperty(m_axisWidget, "isEdited", m_hovered || m_lower->isVisible());
}

// Watches the axis widget and both boxes. It returns false throughout, so each event still reaches
// its widget.
bool AxisAdjuster::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_axisWidget) {
            m_lower->setFixedWidth(m_axisWidget->width());
            m_upper->setFixedWidth(m_axisWidget->width());
        }
        // Runs for a resized box too, because the lower box's place depends on its height: 300 -
        // 20 puts it at y = 280.
        m_upper->move(0, 0);
        m_lower->move(0, m_axisWidget->height() - m_lower->height());
        break;
    case QEvent::FocusOut: {
        // The new focus widget is already set at this point. Moving between the boxes and the axis
        // keeps the editors open; any other widget, or none, closes them.
        QWidget *focus = QApplication::focusWidget();
        if (focus != m_lower && focus != m_upper && focus != m_axisWidget)
            showEditors(false);
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == m_axisWidget && m_plot->isEnabled()) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
            // A press that a box ignores is passed on to the axis, its parent, and must not toggle
            // the editors. Box geometry and position share the axis widget's coordinates.
            const bool overBox = (m_lower->isVisible() && m_lower->geometry().contains(pos))
                || (m_upper->isVisible() && m_upper->geometry().contains(pos));
            if (m_axisWidget->rect().contains(pos) && !overBox)
                showEditors(!m_lower->isVisible());
        }
        break;
    case QEvent::Enter:
        if (watched == m_axisWidget && m_plot->isEnabled()) {
            m_hovered = true;
            PxaGui::setBoolStyleProperty(m_axisWidget, "isEdited", true);
        }
        break;
    case QEvent::Leave:
        // Unlike Enter, this does not ask whether the plot is enabled, so the hover mark also goes
        // when the plot was disabled meanwhile.
        if (watched == m_axisWidget) {
            m_hovered = false;
            PxaGui::setBoolStyleProperty(m_axisWidget, "isEdited", m_lower->isVisible());
        }
        break;
    default:
        break;
    }
    return false;
}
