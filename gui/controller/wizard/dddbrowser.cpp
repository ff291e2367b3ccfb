/*
 * Shows the speaker presets of one source in a dialog built around a finder widget. The kind of
 * the facade decides which finder is created, and the finder is filled before it goes into the
 * layout.
 */
#include "controller/wizard/dddbrowser.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/utils/uiscaler.h"
#include "controller/finder/xoverpresetfinderfile.h"
#include "controller/finder/xoverpresetfinderlib.h"
#include "pxl/definitions/dsdddfacade.h"

namespace TarnixCon {

// The facade must not be null, since its kind and file name are read here. The dialog keeps a
// shared reference of its own.
DddBrowser::DddBrowser(const QSharedPointer<Pxl::DsdDddFacade> &facade, QWidget *parent)
    : QDialog(parent)
    , m_facade(facade)
{
    setObjectName(QStringLiteral("DddBrowser"));
    const bool library = facade->kind() == Pxl::DsdDddFacade::BuiltInLib;
    if (library)
        m_finder = new XoverPresetFinderLib(facade, this);
    else
        m_finder = new XoverPresetFinderFile(facade, this);
    m_finder->refresh();
    m_finder->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_finder);
    // The hint appears for a source other than the built-in library, matching the finder chosen
    // above.
    if (!library) {
        auto *hint = new QLabel(tr("Use copy + paste to upload selected presets to any device."), this);
        hint->setObjectName(QStringLiteral("copyHintLabel"));
        layout->addWidget(hint);
    }
    layout->addSpacing(5);
    auto *closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(closeButton, 0, Qt::AlignRight);

    setMinimumSize(PxaGui::UiScaler::size(QSize(600, 400)));
    setWindowTitle(tr("%1 - Speaker Preset Browser").arg(facade->fileName()));
}

DddBrowser::~DddBrowser() = default;

} // namespace TarnixCon
