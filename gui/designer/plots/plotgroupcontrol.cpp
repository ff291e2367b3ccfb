/*
 * Builds the curve panel and keeps its set of checked curves in step with the check boxes.
 * setCurves rebuilds the list from scratch, ticking new boxes from m_showState and then dropping
 * ids that got no box; the headers it creates stay blank until setOutputInfo fills them. The set
 * also changes when a box is toggled, through onCurveCheckChanged, and when setShowState replaces
 * set and ticks together. Both of these end in one stateChanged, whereas setCurves emits nothing.
 * An input taken over by followSelectedInput is reported like one picked by hand, through the
 * input selector's index signal.
 */
#include "designer/plots/plotgroupcontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/inputs/cautiouscombobox.h"
#include "common/models/selectedinputsource.h"
#include "designer/plots/editinputselectormodel.h"
#include "designer/plots/eqplot.h"
#include "designer/plots/plotlogcategories.h"

namespace {

// Deletes a layout with every widget and nested layout in it.
void deleteCurveListLayout(QLayout *layout)
{
    // A container that has not been filled yet has no layout, so setCurves passes null on its
    // first run.
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            // The nested layout is the item itself.
            deleteCurveListLayout(nested);
            // The recursive call has already deleted the item, since it is the layout; the lines
            // below must not touch it.
            continue;
        }
        // widget() is null for spacings and stretches, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    delete layout;
}

} // namespace

PlotGroupControl::PlotGroupControl(Pxa::DPreset *workingPreset, SelectedInputSource *designerWindow, QWidget *parent)
    : QGroupBox(tr("Curves"), parent)
    , m_inputSelector(new CautiousComboBox(this))
    , m_rangeSelector(new CautiousComboBox(this))
    , m_followButton(new QPushButton(this))
    , m_listContainer(new QWidget)
    , m_scrollArea(new QScrollArea(this))
    , m_designerWindow(designerWindow)
{
    setObjectName(QStringLiteral("plotGroupControl"));
    m_inputSelector->setObjectName(QStringLiteral("inputSelector"));
    m_inputSelector->setModel(new EditInputSelectorModel(workingPreset, this));
    m_rangeSelector->setObjectName(QStringLiteral("rangeSelector"));
    m_followButton->setObjectName(QStringLiteral("followButton"));
    m_followButton->setCheckable(true);
    m_followButton->setIcon(QIcon(QStringLiteral("://resources/mono/circleleft32.png")));
    m_followButton->setFixedWidth(24);
    m_listContainer->setObjectName(QStringLiteral("curveList"));

    auto *selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(6, 6, 6, 0);
    selectorRow->addWidget(m_followButton);
    selectorRow->addWidget(m_inputSelector);

    m_rangeSelector->addItem(tr("20 Hz .. 20 kHz"));
    m_rangeSelector->addItem(tr("20 Hz .. SR/2"));
    m_rangeSelector->setToolTip(tr("Display frequency range"));
    // Connected after the items are added: the first addItem moves the index from -1 to 0, which
    // would otherwise be reported as a change of range.
    connect(m_rangeSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlotGroupControl::currentFreqRangeChanged);

    // The container was created without a parent; the scroll area takes ownership of it here.
    m_scrollArea->setWidget(m_listContainer);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(selectorRow);
    layout->addWidget(m_rangeSelector);
    layout->addWidget(m_scrollArea);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);

    connect(m_inputSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlotGroupControl::currentInputChanged);
    // Switching the button on takes over the designer's current input at once. Switching it off
    // gets here too, and the slot then returns without effect.
    connect(m_followButton, &QPushButton::toggled, this, &PlotGroupControl::followSelectedInput);
    if (designerWindow)
        connect(designerWindow, &SelectedInputSource::currentlySelectedInputChanged, this,
                &PlotGroupControl::followSelectedInput);
}

int PlotGroupControl::currentInput() const
{
    return m_inputSelector->count() == 0 ? 0 : m_inputSelector->currentIndex();
}

int PlotGroupControl::frequencyRangeIndex() const
{
    return m_rangeSelector->currentIndex();
}

void PlotGroupControl::followSelectedInput()
{
    // m_designerWindow is a QPointer: it turns null when the window is destroyed, and following
    // simply stops.
    if (!m_followButton->isChecked() || !m_designerWindow)
        return;
    // A negative number leaves the selector where it is. Any other is used directly as a row, so
    // input numbers and selector rows have to agree.
    const int input = m_designerWindow->currentlySelectedInput();
    if (input >= 0)
        m_inputSelector->setCurrentIndex(input);
}

void PlotGroupControl::setCurves(const QMultiMap<int, Pxl::FullCurveId> &curves, const EqPlot *amplitudePlot)
{
    // Both lists point at widgets that the next step deletes. They are deleted at once, not later,
    // so a slot that is still handling a box's own signal must not call this method.
    m_curveBoxes.clear();
    m_outputHeaders.clear();
    // Must come before setLayout, which refuses a new layout while the widget still has one.
    deleteCurveListLayout(m_listContainer->layout());
    m_listLayout = new QVBoxLayout;
    m_listLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_listContainer->setLayout(m_listLayout);

    QSet<Pxl::FullCurveId> listed;
    // uniqueKeys is ascending. With keys -1, 0 and 2 the input's boxes come first, without header
    // or indent, then outputHeader0 and outputHeader2, which sit at positions 0 and 1 of
    // m_outputHeaders.
    for (const int key : curves.uniqueKeys()) {
        QVBoxLayout *groupLayout = m_listLayout;
        if (key >= 0) {
            auto *header = new QLabel(this);
            header->setObjectName(QStringLiteral("outputHeader%1").arg(key));
            m_outputHeaders.append(header);
            m_listLayout->addWidget(header);
            groupLayout = new QVBoxLayout;
            groupLayout->setContentsMargins(10, 0, 0, 0);
            groupLayout->setSpacing(3);
            m_listLayout->addLayout(groupLayout);
        }
        for (const Pxl::FullCurveId &id : curves.values(key)) {
            if (amplitudePlot && !amplitudePlot->curve(id)) {
                qCDebug(lcDesignerPlots).noquote() << "No curve for" << id.toString() << "; not listed.";
                continue;
            }
            auto *box = new QCheckBox(id.displayName(), this);
            box->setObjectName(QStringLiteral("curveBox_%1_%2_%3").arg(id.type()).arg(id.side()).arg(id.index()));
            if (amplitudePlot)
                box->setIcon(QIcon(amplitudePlot->curveIcon(id)));
            box->setProperty("curveId", QVariant::fromValue(id));
            // Ticked before the signal is connected, so rebuilding the list does not run
            // onCurveCheckChanged.
            box->setChecked(m_showState.contains(id));
            connect(box, &QCheckBox::stateChanged, this, &PlotGroupControl::onCurveCheckChanged);
            m_curveBoxes.append(box);
            groupLayout->addWidget(box);
            listed.insert(id);
        }
        m_listLayout->addSpacing(10);
    }
    // Takes up spare height, so a short list stays at the top.
    m_listLayout->addStretch();
    // Forgets checked ids that got no box: if A and B were checked and only B is listed now, A
    // comes back unchecked when a later call lists it again.
    m_showState.intersect(listed);
}

// One slot serves all the boxes; it learns which curve is meant from the curveId property that
// setCurves put on the sender.
void PlotGroupControl::onCurveCheckChanged(int state)
{
    const QVariant value = sender() ? sender()->property("curveId") : QVariant();
    const Pxl::FullCurveId id = value.canConvert<Pxl::FullCurveId>() ? value.value<Pxl::FullCurveId>()
                                                                     : Pxl::FullCurveId();
    if (state == Qt::Unchecked)
        m_showState.remove(id);
    else if (state == Qt::Checked)
        m_showState.insert(id);
    emit stateChanged();
}

void PlotGroupControl::setShowState(const QSet<Pxl::FullCurveId> &state)
{
    for (QCheckBox *box : qAsConst(m_curveBoxes)) {
        // Without the blocker each box that changes would emit stateChanged by itself, while the
        // set is only partly updated.
        const QSignalBlocker blocker(box);
        box->setChecked(state.contains(box->property("curveId").value<Pxl::FullCurveId>()));
    }
    // The set is taken as given, including ids that have no box. Those last until the next
    // setCurves, which ticks them if it lists them.
    m_showState = state;
    emit stateChanged();
}

// Entries go to headers by position, not by output number: after keys 0 and 2, info.at(1) names
// the header of output 2. Headers beyond the end of info get an empty name and count as not muted;
// surplus entries are ignored.
void PlotGroupControl::setOutputInfo(const QList<OutputInfo> &info)
{
    for (int i = 0; i < m_outputHeaders.size(); ++i) {
        const OutputInfo pair = i < info.size() ? info.at(i) : OutputInfo(QString(), false);
        const QString name = pair.first;
        const bool muted = pair.second;
        QLabel *header = m_outputHeaders.at(i);
        // The two-argument arg replaces both markers in one pass, so a %2 inside an output name
        // stays as typed. The name is escaped because the label renders rich text.
        header->setText(QStringLiteral("<h3><img src=\"%2\" width=\"16\" height=\"16\"/>&nbsp;%1</h3>")
                            .arg(name.toHtmlEscaped(),
                                 muted ? QStringLiteral("://resources/mono/speakermute32.png")
                                       : QStringLiteral("://resources/mono/speaker32.png")));
        header->setStyleSheet(muted ? QStringLiteral("color: #056a8c;") : QStringLiteral("color: #2b1803"));
        header->setToolTip(muted ? tr("%1 is muted").arg(name) : tr("Select curves to be shown for %1").arg(name));
    }
}
