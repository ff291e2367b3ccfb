/*
 * Asks what to do with presets that a device already has: cancel, skip them or upload them again.
 * The constructor builds the list from the duplicate pairs and keeps the pairs; the clicked button
 * then turns them into project positions through duplicatePositions(). Skip and Re-Upload each
 * fill their own list and accept the dialog, so the caller tells the two apart by which list is
 * filled. Cancel rejects and fills neither.
 */
#include "common/dialogs/handlexoverduplicatesdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "common/views/htmldelegate.h"
#include "pxl/routing/channeltexts.h"

namespace Pxl {

HandleXoverDuplicatesDialog::HandleXoverDuplicatesDialog(const Pxa::XoverPresetInfoList &projectList,
                                                         const QVector<XoverDuplicatePair> &duplicates,
                                                         const QString &deviceName, QWidget *parent)
    : QDialog(parent)
    , m_duplicates(duplicates)
{
    setWindowTitle(tr("Re-Upload Presets?"));
    // Compares counts only, which relies on each pair naming a different preset of the project.
    // With 12 presets, 12 pairs mean the whole library and 5 pairs a part of it.
    const bool wholeLibrary = duplicates.size() == projectList.presetCount();

    auto *explanation = new QLabel(this);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    // Plain text: the device name is shown as it is.
    explanation->setTextFormat(Qt::PlainText);
    explanation->setText(wholeLibrary ? tr("This speaker library is already installed on \"%1\":").arg(deviceName)
                                      : tr("The following presets are already installed on \"%1\":").arg(deviceName));

    auto *model = new QStandardItemModel(this);
    for (const XoverDuplicatePair &pair : duplicates) {
        // The text is what xoverPresetInfoHtml() builds for the pair's project position; the list
        // gets an HtmlDelegate for it below. Rows follow the order of the pairs.
        auto *item = new QStandardItem(xoverPresetInfoHtml(projectList.infoAt(pair.project)));
        item->setEditable(false);
        model->appendRow(item);
    }
    auto *list = new QListView(this);
    list->setObjectName(QStringLiteral("duplicateList"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // The view does not take ownership of a delegate, so the list is also made its parent.
    list->setItemDelegate(new HtmlDelegate(list));
    list->setModel(model);

    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *skip = new QPushButton(tr("Skip Presets"), this);
    skip->setObjectName(QStringLiteral("skipButton"));
    auto *reupload = new QPushButton(tr("Re-Upload Presets"), this);
    reupload->setObjectName(QStringLiteral("reuploadButton"));
    reupload->setProperty("ver4_style", QStringLiteral("accent"));
    // Buttons in a dialog are auto-default unless told otherwise, and the focused one would then
    // take over the Enter key from Re-Upload.
    for (QPushButton *button : {cancel, skip, reupload})
        button->setAutoDefault(false);
    reupload->setDefault(true);
    // With the whole library installed, skipping would leave nothing to upload, so Cancel covers
    // that case.
    skip->setVisible(!wholeLibrary);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(skip);
    buttons->addWidget(reupload);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(list);
    layout->addLayout(buttons);
    resize(424, 387);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(skip, &QPushButton::clicked, this, [this]() {
        // Filled before accept(), whose signals may lead the caller to read the positions at once.
        m_skipPositions = duplicatePositions();
        accept();
    });
    connect(reupload, &QPushButton::clicked, this, [this]() {
        m_reuploadPositions = duplicatePositions();
        accept();
    });
}

HandleXoverDuplicatesDialog::~HandleXoverDuplicatesDialog() = default;

// Builds a new list on each call, in the order of the pairs; with no pairs it is empty.
QVector<HandleXoverDuplicatesDialog::Position> HandleXoverDuplicatesDialog::duplicatePositions() const
{
    QVector<Position> positions;
    for (const XoverDuplicatePair &pair : m_duplicates)
        positions.append(pair.project);
    return positions;
}

} // namespace Pxl
