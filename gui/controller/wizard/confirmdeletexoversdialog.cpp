/*
 * Asks for confirmation before presets are deleted, and deletes nothing itself. The constructor
 * lists the entries, words the question through explanationText and shows the warning only if a
 * preset is in use. The answer leaves through QDialog's accepted and rejected signals, so the
 * caller has to connect to accepted to act on it.
 */
#include "controller/wizard/confirmdeletexoversdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringListModel>
#include <QVBoxLayout>

#include "common/views/htmldelegate.h"
#include "pxl/routing/channeltexts.h"

namespace TarnixCon {

ConfirmDeleteXoversDialog::ConfirmDeleteXoversDialog(const QVector<Pxa::XoverPresetInfoList::Info> &entries,
                                                     const QString &deviceName, bool inUse, int notInLibrary,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_explanation(new QLabel(tr("Irrevocably delete the following Speaker Presets?"), this))
    , m_listView(new QListView(this))
    , m_useWarningLabel(new QLabel(tr("WARNING: Some of the presets are currently in use."), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
    , m_deleteButton(new QPushButton(tr("Delete"), this))
{
    setObjectName(QStringLiteral("ConfirmDeleteXoversDialog"));
    resize(387, 380);
    setWindowTitle(tr("Delete Speaker Presets?"));

    m_explanation->setObjectName(QStringLiteral("explanation"));
    m_explanation->setWordWrap(true);
    // The device name comes from the device: plain text only.
    m_explanation->setTextFormat(Qt::PlainText);

    QStringList rows;
    rows.reserve(entries.size());
    // The rows hold HTML, which is why the list gets an HtmlDelegate below.
    for (const Pxa::XoverPresetInfoList::Info &entry : entries)
        rows << Pxl::xoverPresetInfoHtml(entry);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setSelectionMode(QAbstractItemView::NoSelection);
    // A view does not take ownership of its delegate or model; as children of the list view both
    // are deleted with it.
    m_listView->setItemDelegate(new HtmlDelegate(m_listView));
    m_listView->setModel(new QStringListModel(rows, m_listView));

    m_useWarningLabel->setObjectName(QStringLiteral("useWarningLabel"));
    m_useWarningLabel->setWordWrap(true);
    m_useWarningLabel->setProperty("isWarning", true);

    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setProperty("ver4_style", QStringLiteral("destructive"));

    auto *buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonLayout->addWidget(m_cancelButton);
    buttonLayout->addWidget(m_deleteButton);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // Keeps the dialog between the minimum and maximum size of its layout, so it cannot shrink
    // below what the texts and buttons need.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    layout->addWidget(m_explanation);
    layout->addWidget(m_listView);
    layout->addWidget(m_useWarningLabel);
    layout->addLayout(buttonLayout);

    connect(m_deleteButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Replaces the text given in the initialiser list.
    m_explanation->setText(explanationText(entries.size(), notInLibrary, deviceName));
    m_useWarningLabel->setVisible(inUse);
}

// Chooses the wording from n listed presets, k of them absent from the local library. The order of
// the tests matters: n=1, k=1 must be caught before the plural k == n, and k == 1 further down is
// then reached only with n of 2 or more. So n=3, k=3 gives "They are not found", and n=3, k=1
// gives "One of them".
QString ConfirmDeleteXoversDialog::explanationText(int n, int notInLibrary, const QString &deviceName)
{
    const int k = notInLibrary;
    // Passing n lets a translation pick its plural form; the number itself does not appear in the
    // text.
    if (k == 0)
        return tr("Remove the following preset(s) from %1?", nullptr, n).arg(deviceName);
    if (k == n && k == 1)
        return tr("Delete the following preset from %1? It is not found in the local library and can only be "
                  "restored with the proper file.")
            .arg(deviceName);
    if (k == n)
        return tr("Delete the following presets from %1? They are not found in the local library and can only be "
                  "restored with the proper file.")
            .arg(deviceName);
    if (k == 1)
        return tr("Delete the following presets from %1? One of them is not found in the local library and can "
                  "only be restored with the proper file.")
            .arg(deviceName);
    // Left for k of at least 2 but below n, as with n=5, k=2: "2 of them". Both values go into one
    // arg() call, so a device name containing "%2" stays as it is.
    return tr("Delete the following presets from %1? %2 of them are not found in the local library and can only "
              "be restored with the proper file.")
        .arg(deviceName, QString::number(k));
}

} // namespace TarnixCon
