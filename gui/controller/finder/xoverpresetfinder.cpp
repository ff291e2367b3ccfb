/*
 * Shows one sorted tree model in three lists side by side, each rooted one level deeper than the
 * list to its left, and describes the deepest selection in a fourth column. Selecting a row roots
 * the next list at it and clears what lies further right; then onSelectionChanged brings details,
 * actions and list styling up to date and tells listeners. While selectPresetKey walks down the
 * levels, m_updating holds that last step back so that it runs once for the whole path. A subclass
 * must call refresh at the end of its own constructor, since only then are the lists configured
 * and the details filled.
 */
#include "controller/finder/xoverpresetfinder.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/utils/guiutils.h"
#include "pxa/presetfilters/treefilters.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/tiaddr.h"
#include "pxa/tree/treeitem.h"
#include "pxl/definitions/dsdddfacade.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/deviceinfo/devicetexts.h"
#include "pxl/libraries/xoverpresetindex.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetlistsortedmodel.h"
#include "pxl/routing/channeltexts.h"

namespace TarnixCon {

namespace {

const QString GenericPresetLib = QStringLiteral("generic.preset_lib");

QLabel *newLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QListView *newList(const QString &name, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(name);
    // The value for an inner column; buildForm overrides it for the leftmost list.
    list->setProperty("blockPos", QStringLiteral("bottom"));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Wrapped texts give rows of different heights, so the view must measure each row rather than
    // reuse the size of the first.
    list->setUniformItemSizes(false);
    list->setWordWrap(true);
    return list;
}

// A stack of a page with the list and an empty page.
QStackedWidget *newListStack(const QString &name, const QString &listPage, QListView *list, const QString &emptyPage,
                             QWidget **listPageOut, QWidget **emptyPageOut, QWidget *parent)
{
    auto *stack = new QStackedWidget(parent);
    stack->setObjectName(name);
    auto *page = new QWidget(stack);
    page->setObjectName(listPage);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list moves onto the page, so the page owns it and it disappears when the stack turns to
    // the empty page.
    list->setParent(page);
    layout->addWidget(list);
    auto *empty = new QWidget(stack);
    empty->setObjectName(emptyPage);
    stack->addWidget(page);
    stack->addWidget(empty);
    // Holds only until the first refresh, where resetViews turns both stacks to their empty pages.
    stack->setCurrentIndex(0);
    *listPageOut = page;
    *emptyPageOut = empty;
    return stack;
}

// Takes a sample-rate code, not a rate in hertz: 3 gives "96 kHz", 0 gives "?", and a code outside
// the table stays visible, so 7 reads "Unsupported (7)". The texts are translated in the context
// of XoverPresetFinder because a free function has no tr() of its own.
QString sampleRateText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("?");
    case 1:
        return XoverPresetFinder::tr("48 kHz", "Sampling Rate");
    case 2:
        return XoverPresetFinder::tr("88.2 kHz", "Sampling Rate");
    case 3:
        return XoverPresetFinder::tr("96 kHz", "Sampling Rate");
    case 4:
        return XoverPresetFinder::tr("176.4 kHz", "Sampling Rate");
    case 5:
        return XoverPresetFinder::tr("192 kHz", "Sampling Rate");
    default:
        return XoverPresetFinder::tr("Unsupported (%1)", "Sampling Rate").arg(code);
    }
}

// A null item and a missing child both give an empty string, so detailsFor can pass on a lookup
// that found nothing.
QString childText(const Pxa::TreeItem *item, const QString &tag)
{
    return item && item->hasChild(tag) ? item->childValue(tag).toString() : QString();
}

} // namespace

XoverPresetFinder::XoverPresetFinder(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent)
    : QWidget(parent), m_facade(facade)
{
    Pxl::XoverPresetListModel *listModel = facade ? facade->xoverPresetListModel() : nullptr;
    if (!listModel) {
        // Without a source the finder shows an empty list.
        listModel = new Pxl::XoverPresetListModel(this);
    }
    // Facade and library may each be missing; the sorted model then gets a null index and must
    // work without one.
    const Pxl::SpeakerLibrary *library = facade ? facade->presetLibrary() : nullptr;
    m_sortedModel = new Pxl::XoverPresetListSortedModel(
        listModel, library ? library->xoverPresetIndex(GenericPresetLib) : QSharedPointer<Pxl::XoverPresetIndex>(),
        this);
    buildForm();

    // setModel gives each view a selection model of its own, so the three selections are
    // independent although the model is shared. The connections below must come after it, and a
    // later setModel would leave them attached to the old selection models.
    for (QListView *list : {m_ui.listProdLine, m_ui.listSpeaker, m_ui.listPreset})
        list->setModel(m_sortedModel);
    connect(m_ui.listProdLine->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &XoverPresetFinder::onProductLineSelectionChanged);
    connect(m_ui.listSpeaker->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &XoverPresetFinder::onSpeakerSelectionChanged);
    connect(m_ui.listPreset->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &XoverPresetFinder::onPresetSelectionChanged);
    // A reset drops the selections without announcing it: the details and
    // actions follow here.
    connect(m_sortedModel, &QAbstractItemModel::modelReset, this, [this] {
        resetViews();
        if (!m_updating)
            onSelectionChanged();
    });
}

XoverPresetFinder::~XoverPresetFinder() = default;

void XoverPresetFinder::buildForm()
{
    setObjectName(QStringLiteral("TarnixCon__XoverPresetFinder"));
    setWindowTitle(QStringLiteral("Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_ui.gridLayout = grid;

    m_ui.label = newLabel(QStringLiteral("label"), tr("PRODUCT LINES"), this);
    m_ui.label->setProperty("blockPos", QStringLiteral("top-left"));
    m_ui.label_2 = newLabel(QStringLiteral("label_2"), tr("SPEAKERS"), this);
    m_ui.label_3 = newLabel(QStringLiteral("label_3"), tr("PRESETS"), this);
    m_ui.label_4 = newLabel(QStringLiteral("label_4"), tr("PRESET DETAILS"), this);
    m_ui.label_4->setProperty("blockPos", QStringLiteral("top-right"));
    // The position in this vector is the grid column, so the order must match the columns of the
    // lists and the details below.
    const QVector<QLabel *> heads{m_ui.label, m_ui.label_2, m_ui.label_3, m_ui.label_4};
    for (int c = 0; c < heads.size(); ++c) {
        heads[c]->setProperty("ver4_style", QStringLiteral("colhead"));
        grid->addWidget(heads[c], 0, c);
    }

    m_ui.listProdLine = newList(QStringLiteral("listProdLine"), this);
    m_ui.listProdLine->setProperty("blockPos", QStringLiteral("bottom-left"));
    grid->addWidget(m_ui.listProdLine, 1, 0);
    m_ui.listSpeaker = newList(QStringLiteral("listSpeaker"), this);
    m_ui.speakerStack = newListStack(QStringLiteral("speakerStack"), QStringLiteral("ssPageList"), m_ui.listSpeaker,
                                     QStringLiteral("ssPageEmpty"), &m_ui.ssPageList, &m_ui.ssPageEmpty, this);
    grid->addWidget(m_ui.speakerStack, 1, 1);
    m_ui.listPreset = newList(QStringLiteral("listPreset"), this);
    m_ui.presetStack = newListStack(QStringLiteral("presetStack"), QStringLiteral("psPageList"), m_ui.listPreset,
                                    QStringLiteral("psPageEmpty"), &m_ui.psPageList, &m_ui.psPageEmpty, this);
    grid->addWidget(m_ui.presetStack, 1, 2);

    m_ui.detailView = new QFrame(this);
    m_ui.detailView->setObjectName(QStringLiteral("detailView"));
    m_ui.detailView->setFrameShape(QFrame::StyledPanel);
    m_ui.detailView->setProperty("blockPos", QStringLiteral("bottom-right"));
    grid->addWidget(m_ui.detailView, 1, 3);

    auto *details = new QGridLayout(m_ui.detailView);
    details->setObjectName(QStringLiteral("gridLayout_2"));
    // The details reach the frame's edges on three sides; only the default bottom margin stays.
    details->setContentsMargins(0, 0, 0, details->contentsMargins().bottom());
    m_ui.gridLayout_2 = details;
    m_ui.detailsLabelHead = newLabel(QStringLiteral("detailsLabelHead"), QString(), m_ui.detailView);
    m_ui.detailsLabelHead->setTextFormat(Qt::RichText);
    m_ui.detailsLabelHead->setWordWrap(true);
    m_ui.detailsLabelHead->setProperty("ver4_style", QStringLiteral("heading_l"));
    details->addWidget(m_ui.detailsLabelHead, 0, 0, 1, 3);
    m_ui.speakerImageLabel = newLabel(QStringLiteral("speakerImageLabel"), QString(), m_ui.detailView);
    m_ui.speakerImageLabel->setPixmap(QPixmap(QStringLiteral(":/speaker")));
    m_ui.speakerImageLabel->setAlignment(Qt::AlignCenter);
    details->addWidget(m_ui.speakerImageLabel, 1, 0, 1, 2);
    m_ui.detailsLabelBody = newLabel(QStringLiteral("detailsLabelBody"), QString(), m_ui.detailView);
    m_ui.detailsLabelBody->setWordWrap(true);
    m_ui.detailsLabelBody->setTextFormat(Qt::RichText);
    m_ui.detailsLabelBody->setProperty("ver4_style", QStringLiteral("primary"));
    details->addWidget(m_ui.detailsLabelBody, 2, 0, 1, 2);
    // The expanding spacer takes up the spare height and so keeps the status rows 4 and 5 at the
    // bottom, however short the body is.
    details->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    m_ui.devStatusIcon = newLabel(QStringLiteral("devStatusIcon"), QString(), m_ui.detailView);
    // The texts of both status labels are placeholders; updateDetails replaces them whenever a
    // status is shown.
    m_ui.devStatusLabel = newLabel(QStringLiteral("devStatusLabel"), tr("installed on Device"), m_ui.detailView);
    m_ui.libStatusIcon = newLabel(QStringLiteral("libStatusIcon"), QString(), m_ui.detailView);
    m_ui.libStatusLabel = newLabel(QStringLiteral("libStatusLabel"), tr("not found in Local Library"), m_ui.detailView);
    details->addWidget(m_ui.devStatusIcon, 4, 0);
    details->addWidget(m_ui.devStatusLabel, 4, 1);
    details->addWidget(m_ui.libStatusIcon, 5, 0);
    details->addWidget(m_ui.libStatusLabel, 5, 1);
    details->setColumnStretch(1, 1);

    // The details column has two of the five stretch parts, each list one. Only row 1 stretches
    // vertically, so the headings keep their own height.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 2);
    grid->setRowStretch(1, 1);
}

// Reaches the pure virtual hooks configureView, statusFor and updateActions, so it cannot run in
// this class's constructor, where the subclass part does not exist yet.
void XoverPresetFinder::refresh()
{
    for (QListView *list : {m_ui.listProdLine, m_ui.listSpeaker, m_ui.listPreset})
        configureView(list);
    resetViews();
    // Clearing an existing selection already runs the handlers, but with nothing selected they
    // stay silent. These two calls cover that case; selectionChanged is then not emitted.
    updateDetails();
    updateActions();
}

// Works from the presets back to the product lines. A list with an invalid root shows the
// top-level rows of the model, which are the product lines, so dropping a root must go together
// with turning the stack to its empty page.
void XoverPresetFinder::resetViews()
{
    m_ui.listPreset->setRootIndex(QModelIndex());
    m_ui.listPreset->selectionModel()->clear();
    m_ui.presetStack->setCurrentWidget(m_ui.psPageEmpty);
    m_ui.listSpeaker->setRootIndex(QModelIndex());
    m_ui.listSpeaker->selectionModel()->clear();
    m_ui.speakerStack->setCurrentWidget(m_ui.ssPageEmpty);
    m_ui.listProdLine->selectionModel()->clear();
}

void XoverPresetFinder::onProductLineSelectionChanged()
{
    const QModelIndexList selected = m_ui.listProdLine->selectionModel()->selectedIndexes();
    // The lists share one model, so the selected index can serve directly as the root of the next
    // list. With none or several product lines selected there is no single parent to show, and the
    // empty page appears.
    if (selected.size() == 1) {
        m_ui.listSpeaker->setRootIndex(selected.first());
        m_ui.speakerStack->setCurrentWidget(m_ui.ssPageList);
    } else {
        m_ui.listSpeaker->setRootIndex(QModelIndex());
        m_ui.speakerStack->setCurrentWidget(m_ui.ssPageEmpty);
    }
    // Without the clearing, activeSelectionModel would go on returning a selection from a branch
    // that is no longer displayed. If a speaker was selected, this call runs
    // onSpeakerSelectionChanged before it returns, so one click can emit selectionChanged more
    // than once; listeners should read the current state and not count signals.
    m_ui.listSpeaker->selectionModel()->clear();
    // The speaker handler does not run when no speaker was selected, so the preset list is dropped
    // here as well.
    m_ui.listPreset->setRootIndex(QModelIndex());
    m_ui.listPreset->selectionModel()->clear();
    m_ui.presetStack->setCurrentWidget(m_ui.psPageEmpty);
    if (!m_updating)
        onSelectionChanged();
}

// Does for the presets what the product-line handler does for the speakers. It also runs nested,
// when that handler clears the speaker selection; the selection is then empty and the presets
// disappear.
void XoverPresetFinder::onSpeakerSelectionChanged()
{
    const QModelIndexList selected = m_ui.listSpeaker->selectionModel()->selectedIndexes();
    if (selected.size() == 1) {
        m_ui.listPreset->setRootIndex(selected.first());
        m_ui.presetStack->setCurrentWidget(m_ui.psPageList);
    } else {
        m_ui.listPreset->setRootIndex(QModelIndex());
        m_ui.presetStack->setCurrentWidget(m_ui.psPageEmpty);
    }
    m_ui.listPreset->selectionModel()->clear();
    if (!m_updating)
        onSelectionChanged();
}

// No list lies further right, so nothing needs a new root and only the common last step remains.
void XoverPresetFinder::onPresetSelectionChanged()
{
    if (!m_updating)
        onSelectionChanged();
}

void XoverPresetFinder::onSelectionChanged()
{
    updateDetails();
    updateActions();
    const QItemSelectionModel *active = activeSelectionModel();
    // At most one list is active; the others carry the "inactive" property, which a style sheet
    // can select on.
    for (QListView *list : {m_ui.listProdLine, m_ui.listSpeaker, m_ui.listPreset})
        PxaGui::setBoolStyleProperty(list, "inactive", list->selectionModel() != active);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the widgets
    // must be polished again.
    PxaGui::repolish(this);
    // Comes last, so listeners already find the details and actions matching the new selection.
    emit selectionChanged();
}

QItemSelectionModel *XoverPresetFinder::activeSelectionModel() const
{
    if (m_ui.listPreset->selectionModel()->hasSelection())
        return m_ui.listPreset->selectionModel();
    if (m_ui.listSpeaker->selectionModel()->hasSelection())
        return m_ui.listSpeaker->selectionModel();
    // The fallback even when nothing is selected at all: callers never get null, but must be ready
    // for an empty selection.
    return m_ui.listProdLine->selectionModel();
}

void XoverPresetFinder::selectPresetKey(const Pxa::XoverPresetInfoList::Key &key)
{
    // The handlers still set roots and clear lists while this is true; only their call of
    // onSelectionChanged is held back.
    m_updating = true;
    const QModelIndex index = m_sortedModel->indexForKey(key);
    const auto select = [](QListView *list, const QModelIndex &i) {
        list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    };
    // The number of valid ancestors tells the level: two for a preset, one for a speaker, none for
    // a product line.
    if (index.isValid() && index.parent().isValid() && index.parent().parent().isValid()) {
        // The order from left to right matters. Each selection makes its handler root the next
        // list and clear the ones after it, so a preset selected first would be wiped out again by
        // the product line.
        select(m_ui.listProdLine, index.parent().parent());
        select(m_ui.listSpeaker, index.parent());
        select(m_ui.listPreset, index);
    } else if (index.isValid() && index.parent().isValid()) {
        select(m_ui.listProdLine, index.parent());
        select(m_ui.listSpeaker, index);
    } else if (index.isValid()) {
        select(m_ui.listProdLine, index);
    } else {
        // A selection that goes away here triggers the product-line handler, which empties the
        // speaker and preset lists too.
        m_ui.listProdLine->selectionModel()->clear();
    }
    m_updating = false;
    // Called directly and not through a handler, so details and listeners are updated even when
    // the key was already selected.
    onSelectionChanged();
}

// The text goes into a rich text label unescaped, so the caller must escape any names in it. The
// update calls the subclass's statusFor, which rules out calling this before the subclass is
// constructed.
void XoverPresetFinder::setEmptyExplanation(const QString &text)
{
    m_emptyExplanation = text;
    updateDetails();
}

void XoverPresetFinder::setSampleRateFilter(quint8 code)
{
    m_sortedModel->setSampleRateFilter(code);
}

QModelIndex XoverPresetFinder::currentPresetIndex() const
{
    const QModelIndexList selected = m_ui.listPreset->selectionModel()->selectedIndexes();
    // A list without a root shows product lines, which have no parent; the second test keeps such
    // a row from passing as a preset.
    if (selected.size() != 1 || !selected.first().parent().isValid())
        return {};
    return selected.first();
}

Pxa::XoverPresetInfoList::Key XoverPresetFinder::selectedPresetKey() const
{
    const QModelIndex index = currentPresetIndex();
    return index.isValid() ? Pxl::xoverPresetSortKey(index) : Pxa::XoverPresetInfoList::Key();
}

void XoverPresetFinder::updateDetails()
{
    const QModelIndexList indexes = activeSelectionModel()->selectedIndexes();
    Details details;
    // No top-level rows in the sorted model means there is nothing to choose from, so the
    // explanation appears in place of a request to select something.
    if (indexes.isEmpty() && m_sortedModel->rowCount() == 0) {
        details.head = tr("No speaker presets available");
        details.body = m_emptyExplanation;
    } else if (indexes.isEmpty()) {
        details.head = tr("No preset selected");
    } else if (indexes.size() == 1) {
        details = detailsFor(indexes.first());
    } else {
        // The rows come from a single list and so share one depth, which is why the first row
        // decides the wording. For two speakers and a count of 7, the head reads "2 speaker(s)
        // selected" with "(containing 7 preset(s))" on a second line.
        const int presets = Pxl::countXoverPresetSelection(indexes);
        switch (Pxl::xoverPresetNodeDepth(indexes.first())) {
        case 0:
            details.head = tr("%n product line(s) selected\n", "", indexes.size())
                + tr("(containing %n preset(s))", "", presets);
            break;
        case 1:
            details.head = tr("%n speaker(s) selected\n", "", indexes.size())
                + tr("(containing %n preset(s))", "", presets);
            break;
        default:
            details.head = tr("%n preset(s) selected", "", presets);
            break;
        }
    }
    // The head is rich text: names from devices and files are escaped, line
    // feeds become breaks.
    m_ui.detailsLabelHead->setText(details.head.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    m_ui.speakerImageLabel->setPixmap(details.picture);
    // Hides the label for every case without a picture, such as product lines and multiple
    // selections, so that no gap remains.
    m_ui.speakerImageLabel->setVisible(!details.picture.isNull());
    // The body is not escaped here because it carries markup; whoever composes it has to escape
    // the names and descriptions inside.
    m_ui.detailsLabelBody->setText(details.body);

    const FinderStatus status = statusFor(indexes);
    // A status that is not shown hides all four labels; their old contents may stay, as they are
    // set again before the next showing.
    for (QLabel *label : {m_ui.devStatusIcon, m_ui.devStatusLabel, m_ui.libStatusIcon, m_ui.libStatusLabel})
        label->setVisible(status.shown);
    if (status.shown) {
        m_ui.devStatusIcon->setPixmap(status.deviceIcon);
        m_ui.devStatusLabel->setText(status.deviceText);
        m_ui.libStatusIcon->setPixmap(status.libraryIcon);
        m_ui.libStatusLabel->setText(status.libraryText);
    }
}

// Without a facade the result is a null pixmap, which makes updateDetails hide the picture.
QPixmap XoverPresetFinder::speakerPicture(const QModelIndex &index) const
{
    if (!m_facade)
        return {};
    return QPixmap::fromImage(m_facade->speakerInfo(index).picture);
}

XoverPresetFinder::Details XoverPresetFinder::detailsFor(const QModelIndex &index) const
{
    Details details;
    const QString name = index.data(Pxl::XoverPresetListModel::LabelRole).toString();
    // Counts the children in the sorted model, the same rows the next list displays, so the number
    // agrees with what the user sees.
    const int rows = m_sortedModel->rowCount(index);
    switch (Pxl::xoverPresetNodeDepth(index)) {
    case 0:
        details.head = name;
        details.body = tr("Product line with %n speaker(s)", "", rows);
        return details;
    case 1:
        details.head = name;
        details.picture = speakerPicture(index);
        details.body = tr("%n preset(s) available for this speaker", "", rows);
        return details;
    default:
        break;
    }

    // Puts the speaker before the preset: a preset "Flat" of a speaker "S1" reads "S1 (Flat)".
    details.head = index.parent().data(Pxl::XoverPresetListModel::LabelRole).toString() + QStringLiteral(" (") + name
        + QLatin1Char(')');
    details.picture = speakerPicture(index);
    // presetOf works on the source list model, so the index of the sorted model has to be mapped
    // first. The result may be null; the bandwidth and latency lines are then left out, while
    // sample rate and ways still appear because they come from the index.
    const Pxa::DPreset *preset = m_facade ? m_facade->presetOf(m_sortedModel->mapToSource(index)) : nullptr;
    const Pxa::TreeItem *meta = preset ? preset->findItem(Pxa::TIAddr{"device", "speaker-meta"}) : nullptr;
    QString body;
    if (preset) {
        body += tr("<b>Nominal Bandwidth: %1</b><br/>").arg(Pxl::nominalBandText(meta));
        // The latency of the first output stands for the whole preset; a missing output or entry
        // counts as 0 samples.
        const Pxa::TreeItem *output = preset->findItem(Pxa::TIAddr{"device", "output", 0});
        const double samples = output && output->hasChild(QStringLiteral("fir-latency"))
            ? output->childValue(QStringLiteral("fir-latency")).toDouble()
            : 0.0;
        const double rate = Pxa::sampleRateOf(preset);
        // Converts samples to milliseconds: 480 samples at 48000 Hz give 480 / 48000 * 1000 = 10.0
        // ms. The test avoids a division by zero when the rate is unknown and yields 0.0 ms.
        const double ms = rate > 0 ? samples / rate * 1000.0 : 0.0;
        // arg() replaces the lowest-numbered marker present, so a lone %2 is filled by the first
        // argument. A translation must keep just one marker.
        body += tr("<b>Nominal Latency: %2 ms</b><br/>").arg(QString::number(ms, 'f', 1));
    }
    body += tr("<b>Samplerate: %1</b><br/>").arg(sampleRateText(Pxl::xoverPresetSampleRateCode(index)));
    body += QStringLiteral("<br/>");
    const QVector<int> ways = Pxl::xoverPresetChannelCategories(index);
    QStringList wayNames;
    // Escaped name by name, before the list markup is added around them.
    for (int category : ways)
        wayNames << Pxl::outputCategoryName(uint(category)).toHtmlEscaped();
    body += tr("<b>%n way(s):</b>", "", ways.size()) + PxaGui::toHtmlNumberedList(wayNames);
    // The description is free text from the preset, so it is escaped; without one the paragraph is
    // empty.
    body += QStringLiteral("<p>") + childText(meta, QStringLiteral("description")).toHtmlEscaped()
        + QStringLiteral("</p>");
    details.body = body;
    return details;
}

void XoverPresetFinder::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu consists of the widget's own actions, so a subclass fills it with addAction, and
    // the order of those calls is the order of the entries. Without actions no menu opens.
    const QList<QAction *> own = actions();
    if (own.isEmpty())
        return;
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to live on the heap and delete itself on closing.
    // The actions survive it, since addActions does not take ownership.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(own);
    menu->popup(event->globalPos());
}

} // namespace TarnixCon
