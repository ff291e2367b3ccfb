/*
 * Lets the user set up one amplifier channel on a private copy of the preset and writes that copy
 * back only when the wizard is accepted. setupPages() clones the provider's preset, finds or adds
 * the channel, fills it and builds a speaker page and a routing page on the same copy and address;
 * it has to succeed before accept() can do its work. accept() has the routing page finish the
 * channel, requests an upload if the speaker preset comes from a library, then copies the result
 * to the real preset and commits it. The drop, file and upload hooks do nothing at this level.
 */
#include "controller/wizard/addchannelwizardbase.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "common/containers/extendedbusyanimation.h"
#include "common/core/logcategories.h"
#include "common/utils/screenfit.h"
#include "common/utils/uiscaler.h"
#include "controller/finder/xoverpresetfinder.h"
#include "controller/wizard/wizardpagepreset.h"
#include "controller/wizard/wizardpagerouting.h"
#include "pxa/core/exception.h"
#include "pxa/preset/dpreset.h"
#include "pxa/repo/presetfunctions.h"
#include "pxa/tree/treeitem.h"
#include "pxl/libraries/xoverpresetlistmodel.h"
#include "pxl/libraries/xoverpresetmimedata.h"
#include "pxl/routing/channelrouting.h"
#include "pxl/sync/presetprovider.h"

namespace TarnixCon {

namespace {

// The values a copied channel takes from its source, in this order.
const char *const CopiedValues[] = {"name",     "colour",    "gain",           "delay192",
                                    "bypass-delay", "bypass-eq", "phase-inversion"};

// The input type "Off".
constexpr int addChannelWizardBaseInputTypeOff = 16;

// The local path of the one file a drop carries; empty for anything else.
QString addChannelWizardDroppedFile(const QMimeData *data)
{
    // The size test comes first, so first() is never called on an empty list. Two files dropped
    // together, or one web link, both give the empty string.
    if (!data || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return QString();
    return data->urls().first().toLocalFile();
}

QPushButton *accentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("ver4_style", QStringLiteral("accent"));
    return button;
}

} // namespace

AddChannelWizardBase::AddChannelWizardBase(std::unique_ptr<Pxl::PresetProvider> presetProvider,
                                           Pxl::XoverPresetListModel *xoverPresetListModel, QWidget *parent)
    : QWizard(parent)
    , m_presetProvider(std::move(presetProvider))
    , m_xoverPresetListModel(xoverPresetListModel)
    , m_busyAnimation(new ExtendedBusyAnimation(QStringLiteral("://styled-busy.gif"), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWizardStyle(QWizard::ClassicStyle);
    setAcceptDrops(true);
    // A reset invalidates the model's indexes, so the wizard starts again from its first page.
    // Without a model there is nothing to follow, and setupPages() will fail.
    if (m_xoverPresetListModel)
        connect(m_xoverPresetListModel, &QAbstractItemModel::modelReset, this, &QWizard::restart);
}

AddChannelWizardBase::~AddChannelWizardBase() = default;

// Takes over the finder, which must not be null: on failure it is deleted here, so the caller must
// not touch it after a false result; on success it goes to the speaker page.
bool AddChannelWizardBase::setupPages(XoverPresetFinder *finder, const ChannelSource &source)
{
    finder->refresh();
    Pxa::DPreset *current = m_presetProvider ? m_presetProvider->preset() : nullptr;
    if (!current || !m_xoverPresetListModel) {
        delete finder;
        return false;
    }
    // Everything the pages change stays in this clone, so cancelling the wizard leaves the
    // provider's preset as it was.
    m_workingPreset.reset(current->clone());
    Pxa::DPreset &preset = *m_workingPreset;
    finder->setSampleRateFilter(Pxa::presetSampleRateIndex(&preset));

    Pxa::TIAddr address;
    const Pxa::TreeItem *existing = nullptr;
    try {
        // The edited channel is in use, so removing the unused ones keeps it.
        if (const auto *edited = std::get_if<ChannelSources::ExistingChannel>(&source))
            existing = preset.item(edited->address);
        Pxl::removeUnusedInputs(preset, Pxa::TIAddr());

        const Pxa::TreeItem *channel = existing;
        // New and copied channels both start as a freshly added input; only an edited channel
        // keeps its existing item.
        if (!channel)
            channel = preset.deviceItem()->addChild(QStringLiteral("input"));
        // The address is read from the item after the unused inputs are gone, so it holds even if
        // the removal changed the channel's position.
        address = Pxa::TIAddr::fromTreeItem(channel);

        if (std::holds_alternative<ChannelSources::NewChannel>(source)) {
            setNewChannelDefaults(address);
        } else if (const auto *copied = std::get_if<ChannelSources::CopiedChannel>(&source)) {
            // With no source preset the added channel stays as it is; the defaults for new
            // channels are not applied in its place.
            if (copied->preset)
                copyChannelInto(*copied->preset, copied->address, address);
        }
    } catch (const Pxa::Exception &e) {
        qCWarning(PxaGui::lcController).noquote() << "Add channel: the channel cannot be set up:" << e.what();
        // Dropping the half-prepared copy also makes a later accept() refuse to write anything.
        m_workingPreset.reset();
        delete finder;
        return false;
    }
    m_channelAddress = address;

    if (existing)
        setWindowTitle(
            tr("Set Speaker on \"%1\"...").arg(preset.value(address.child(QStringLiteral("name"))).toString()));
    else
        setWindowTitle(tr("Add Channel..."));

    m_presetPage = new WizardPagePreset(&preset, address, finder, this);
    // The index() == 0 test depends on the order of the alternatives in ChannelSource, so
    // reordering them changes what the routing page is told.
    m_routingPage = new WizardPageRouting(&preset, address, m_xoverPresetListModel, source.index() == 0,
                                          m_presetProvider->limitsInputSources(), this);
    addPage(m_presetPage);
    addPage(m_routingPage);
    // The speaker page was added just before the routing page, so one step back lands on it.
    connect(m_routingPage, &WizardPageRouting::presetChangeRequested, this, &QWizard::back);

    QPushButton *finish = accentButton(existing ? tr("Finish") : tr("Create Channel"), this);
    finish->setObjectName(QStringLiteral("finishButton"));
    setButton(QWizard::FinishButton, finish);
    QPushButton *next = accentButton(tr("Next"), this);
    next->setObjectName(QStringLiteral("nextButton"));
    setButton(QWizard::NextButton, next);

    // Within the screen's room: where it has less, the pages scroll (a
    // laptop screen at 125 %).
    const QSize room = PxaGui::availableWindowSize(this);
    const QSize wanted(m_presetPage->sizeHint().width(), m_routingPage->sizeHint().height() + PxaGui::px(60));
    // boundedTo() takes the smaller value in each direction: 900 x 800 wanted in a room of 1280 x
    // 680 gives 900 x 680. An invalid room sets no limit.
    const QSize bounded = room.isValid() ? wanted.boundedTo(room) : wanted;
    setFixedWidth(bounded.width());
    // Only the width is fixed; the height is a minimum, so the user can still make the wizard
    // taller.
    setMinimumHeight(bounded.height());
    return true;
}

void AddChannelWizardBase::setNewChannelDefaults(const Pxa::TIAddr &channel)
{
    Pxa::DPreset &preset = *m_workingPreset;
    Pxa::TreeItem *item = preset.item(channel);
    // Gives the channel three active equaliser bands, at 200, 1000 and 5000. Each address is taken
    // from the item just added, so no band index is assumed.
    for (const int frequency : {200, 1000, 5000}) {
        Pxa::TreeItem *band = item->addChild(QStringLiteral("eq"));
        const Pxa::TIAddr bandAddress = Pxa::TIAddr::fromTreeItem(band);
        preset.setValue(bandAddress.child(QStringLiteral("frequency")), frequency);
        preset.setValue(bandAddress.child(QStringLiteral("active")), true);
    }
    preset.setValue(channel.child(QStringLiteral("inputtype")), addChannelWizardBaseInputTypeOff);
}

void AddChannelWizardBase::copyChannelInto(const Pxa::DPreset &source, const Pxa::TIAddr &sourceChannel,
                                           const Pxa::TIAddr &channel)
{
    Pxa::DPreset &preset = *m_workingPreset;
    const Pxa::TreeItem *from = source.findItem(sourceChannel);
    // A source channel that does not exist leaves the target as it was added, without an error.
    if (!from)
        return;
    Pxa::TreeItem *to = preset.item(channel);
    QList<Pxa::TreeItem *> bands;
    // The bands are cloned because the source preset is const and must keep its own items.
    // Replacing the whole list also clears the target's bands when the source has none.
    for (const Pxa::TreeItem *band : from->children(QStringLiteral("eq")))
        bands << band->clone();
    to->replaceChildren(QStringLiteral("eq"), bands);
    if (const Pxa::TreeItem *ref = from->findChild(QStringLiteral("speaker-preset-ref")))
        to->replaceChildren(QStringLiteral("speaker-preset-ref"), {ref->clone()});
    for (const char *tag : CopiedValues) {
        const QString name = QString::fromLatin1(tag);
        // A value the source lacks is skipped, so the target keeps its own. The input type is not
        // in the list and is therefore never copied.
        if (from->hasChild(name))
            preset.setValue(channel.child(name), from->childValue(name));
    }
}

void AddChannelWizardBase::accept()
{
    m_accepting = true;
    // Clears the flag on every way out of accept(), early returns and exceptions included.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_accepting};

    // The preset is fetched again because it may have gone since setupPages(). Returning without
    // QDialog::accept() keeps the wizard open.
    Pxa::DPreset *target = m_presetProvider ? m_presetProvider->preset() : nullptr;
    if (!target || !m_workingPreset || !m_routingPage) {
        qCWarning(PxaGui::lcController) << "Add channel: the device preset is gone";
        return;
    }
    Pxl::XoverPresetListModel::LibrarySource library;
    try {
        // The page returns the channel's final address, which must be stored before the speaker
        // reference is looked up below it.
        m_channelAddress = m_routingPage->acceptChannel();
        const Pxa::TreeItem *ref = m_workingPreset->item(m_channelAddress.child(QStringLiteral("speaker-preset-ref")));
        if (m_xoverPresetListModel)
            library = m_xoverPresetListModel->librarySource(Pxl::speakerPresetKey(ref));
    } catch (const Pxa::Exception &e) {
        // Nothing has been copied to the target yet, so a failure here leaves the device preset
        // unchanged.
        qCWarning(PxaGui::lcController).noquote() << "Add channel: the channel could not be written:" << e.what();
        return;
    }

    // The upload is requested before the commit, so the speaker preset is asked for ahead of the
    // channel that refers to it. The hook returns nothing, so it cannot report a failure to
    // accept().
    if (library.found)
        uploadPresetFromLibrary(library.definitionId, library.presetIndex);

    // The whole working copy is handed over, so the removal of unused inputs in setupPages() takes
    // effect together with the channel.
    target->copyFrom(*m_workingPreset, false);
    m_presetProvider->commitPreset();
    QDialog::accept();
}

// While this and canOpenFile() return false, dragEnterEvent() ignores every drag and the hooks for
// dropped data are not reached.
bool AddChannelWizardBase::acceptsPresetDrops() const
{
    return false;
}

bool AddChannelWizardBase::canOpenFile(const QString &) const
{
    return false;
}

void AddChannelWizardBase::openFile(const QString &) {}

void AddChannelWizardBase::dropPresets(const QMimeData *) {}

void AddChannelWizardBase::uploadPresetFromLibrary(const QString &, int) {}

void AddChannelWizardBase::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QString file = addChannelWizardDroppedFile(data);
    // The cast recognises presets dragged within this program only; data from another process does
    // not arrive as this class.
    if ((acceptsPresetDrops() && qobject_cast<const Pxl::XoverPresetMimeData *>(data))
        || (!file.isEmpty() && canOpenFile(file)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void AddChannelWizardBase::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Preset data is tested first, so a drop that also carries a file counts as presets. Whether
    // the wizard wants the drop was already decided in dragEnterEvent().
    if (qobject_cast<const Pxl::XoverPresetMimeData *>(data)) {
        event->acceptProposedAction();
        dropPresets(data);
        return;
    }
    const QString file = addChannelWizardDroppedFile(data);
    if (!file.isEmpty()) {
        event->acceptProposedAction();
        openFile(file);
        return;
    }
    qCWarning(PxaGui::lcController) << "Unexpected drop event" << event;
    event->ignore();
}

void AddChannelWizardBase::setBusy(bool busy, const QString &text)
{
    // Disabling the wizard blocks its pages and buttons alike, so it cannot be accepted while work
    // is running; each setBusy(true) needs a matching setBusy(false).
    setEnabled(!busy);
    m_busyAnimation->setExplanation(text);
    m_busyAnimation->setBusy(busy);
}

} // namespace TarnixCon
