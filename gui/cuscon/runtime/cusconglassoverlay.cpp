/*
 * Covers a controller's panel with a message, and where it helps a button, while its values can't
 * be used normally. onStateChanged() works in two stages: the definition state is looked at first,
 * and only a sufficiently complete definition goes on to the value state, which raises or lowers
 * the overlay through setActive(). onButtonClicked() reads the value state afresh to choose
 * between reloading and resolving a conflict.
 */
#include "cuscon/runtime/cusconglassoverlay.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/styleparams/globalstyleparams.h"
#include "cuscon/conflicts/cusconresolveconflictdialog.h"
#include "pxa/deviceinterface/device.h"
#include "pxl/cuscon/devicesyncer.h"

CusConGlassOverlay::CusConGlassOverlay(Pxl::Cus::DeviceSyncer *customController, QWidget *parent)
    : GlassOverlay(parent)
    , m_cusCon(customController)
{
    setObjectName(QStringLiteral("cusConGlassOverlay"));
    // Frosted: the panel shows through but the message stays readable.
    QPalette frosted = palette();
    QColor glass = frosted.color(QPalette::Window);
    // 220 of 255 is mostly opaque, about 86 percent.
    glass.setAlpha(220);
    frosted.setColor(QPalette::Window, glass);
    setPalette(frosted);
    // A child widget doesn't paint its palette's window colour by itself; without this the
    // frosting wouldn't appear.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("overlayLabel"));
    QFont font = m_label->font();
    font.setPixelSize(20);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    m_button = new QPushButton(tr("Synchronize"), this);
    m_button->setObjectName(QStringLiteral("overlayButton"));
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        m_button->setIcon(style->icon(QStringLiteral("exchange32")));
    m_button->setProperty("important", true);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_button, &QPushButton::clicked, this, &CusConGlassOverlay::onButtonClicked);
    if (customController)
        connect(customController, &Pxl::Cus::DeviceSyncer::stateChanged, this, &CusConGlassOverlay::onStateChanged);
    // Takes over the current state at once, as the signal reports only later changes.
    onStateChanged();
}

// The cases that return from the first switch set only the message and the button; they leave
// setActive() uncalled, so the overlay's active flag stays as it was.
void CusConGlassOverlay::onStateChanged()
{
    if (!m_cusCon)
        return;
    switch (m_cusCon->definitionState()) {
    case Pxl::Cus::Inconsistent:
        m_button->hide();
        m_label->setText(tr("Controller is out of order"));
        return;
    case Pxl::Cus::Offline:
        m_button->show();
        m_button->setText(tr("Synchronize"));
        // With every device offline there is nothing to synchronize with, so the button stays
        // visible but disabled.
        m_button->setEnabled(false);
        m_label->setText(tr("All devices belonging to this Controller are offline"));
        return;
    case Pxl::Cus::BeingErased:
    case Pxl::Cus::Erased:
        m_button->hide();
        m_label->setText(tr("Controller is being erased..."));
        return;
    case Pxl::Cus::CtlsComplete:
    case Pxl::Cus::Complete:
    case Pxl::Cus::PartiallyOffline:
        // An earlier inconsistent or erased state may have hidden the button.
        m_button->show();
        break;
    default:
        return;
    }

    switch (m_cusCon->valueState()) {
    case Pxl::Cus::OutOfSync:
        setActive(true);
        m_label->setText(m_cusCon->hasUnreadableDevice() ? tr("CusCon cannot be Loaded:\nIncompatible Format")
                                                         : tr("Software lost Synchronization with Devices"));
        m_button->setEnabled(true);
        m_button->setText(tr("Synchronize"));
        break;
    // Doesn't touch the active flag: an overlay raised for lost synchronization stays up with the
    // new text, and one that was down isn't raised by a sync in progress.
    case Pxl::Cus::Syncing:
        m_label->setText(tr("Synchronizing..."));
        m_button->setEnabled(false);
        break;
    case Pxl::Cus::InSync:
    // Queued commands count as in sync here, so the panel stays usable while they are pending.
    case Pxl::Cus::CmdsQueued:
        setActive(false);
        break;
    case Pxl::Cus::InSyncConflict:
        setActive(true);
        m_label->setText(tr("Values are in Conflict among Devices"));
        m_button->setEnabled(true);
        m_button->setText(tr("Resolve Conflict"));
        break;
    }
}

// Acts on the state at the time of the click, not on the button's caption. States other than the
// two handled ones ignore the click.
void CusConGlassOverlay::onButtonClicked()
{
    if (!m_cusCon)
        return;
    switch (m_cusCon->valueState()) {
    case Pxl::Cus::OutOfSync:
        m_cusCon->triggerValueReload();
        break;
    case Pxl::Cus::InSyncConflict:
    {
        // Pending events are handled before the dialog is built; leaving out user input keeps a
        // second click from entering here again. The handlers that run may change things, so
        // m_cusCon is tested once more before use.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_cusCon)
            return;
        auto *dialog = new CusConResolveConflictDialog(m_cusCon, this);
        // open() returns immediately, so the dialog has to delete itself when it is closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        dialog->open();
        break;
    }
    default:
        break;
    }
}
