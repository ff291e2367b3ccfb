/*
 * Offers the siblings of one channel in a multi-selection list and, on OK, copies the channel's
 * "eq" elements to each selected one. The constructor fills the list through the sibling model and
 * preselects what it allows; accept() turns each selected row into a target address and calls
 * copyToSibling(). That static method works on the preset alone, building the target's complete
 * new list before it changes anything. The mode decides which elements are copied and which the
 * target keeps.
 */
#include "designer/editors/copyeqstosiblingsdialog.h"

#include "common/core/logcategories.h"
#include "common/prompt/prompter.h"
#include "designer/editors/siblinglistmodel.h"
#include "pxa/tree/treeerrors.h"
#include "pxa/preset/dpreset.h"
#include "pxa/tree/treeitem.h"
#include "pxa/tree/treeitemdescription.h"
#include "pxl/rules/outputlayout.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString copyEqsTag = QStringLiteral("eq");

} // namespace

CopyEqsToSiblingsDialog::CopyEqsToSiblingsDialog(Pxa::DPreset *preset, const Pxa::TIAddr &baseAddress, int mode,
                                                 const QString &elementName, QWidget *parent)
    : QDialog(parent), m_preset(preset), m_baseAddress(baseAddress), m_mode(mode), m_elementName(elementName)
{
    setObjectName(QStringLiteral("CopyEqsToSiblingsDialog"));
    resize(319, 303);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // The layout holds the dialog at its size hint, so the user cannot resize it and it adapts
    // when the longer warning text is set below.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_list);
    m_warning = new QLabel(tr("EQs in the selected Channels will be overwritten!"), this);
    m_warning->setObjectName(QStringLiteral("warningText"));
    m_warning->setWordWrap(true);
    layout->addWidget(m_warning);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CopyEqsToSiblingsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CopyEqsToSiblingsDialog::reject);

    setWindowTitle(tr("Copy %1 from %2 to sibling channels").arg(elementName, Pxl::channelLabel(*preset, baseAddress)));

    // The model has to be in place before everything is selected, because setModel() gives the
    // view a new, empty selection model.
    m_model = new SiblingListModel(preset, baseAddress, mode, this);
    m_list->setModel(m_model);
    // Refused rows are not selectable and stay out of the selection.
    m_list->selectAll();
    m_warning->setText(tr("All %1s in the selected channels will be overwritten. Please be careful!").arg(elementName));
}

void CopyEqsToSiblingsDialog::copyToSibling(Pxa::DPreset *preset, const Pxa::TIAddr &source,
                                            const Pxa::TIAddr &target, int mode)
{
    const Pxa::TreeItem *sourceItem = preset->item(source);
    Pxa::TreeItem *targetItem = preset->item(target);
    // A mode that is none of the three known ones leaves the target as it is, without an error.
    const bool partial = mode == SiblingListModel::SpecialEqs || mode == SiblingListModel::NonSpecialEqs;
    if (!partial && mode != SiblingListModel::AllEqs)
        return;

    // The target's new list: the elements of the other kind it keeps, in
    // place, then the copied elements in source order.
    QList<Pxa::TreeItem *> result;
    // A target with special S1 and others N1, N2 that receives special S2 in SpecialEqs mode ends
    // up as N1, N2, S2: S1 is dropped and the kept elements come first. With AllEqs nothing is
    // kept.
    if (partial) {
        for (Pxa::TreeItem *element : targetItem->children(copyEqsTag)) {
            if (!SiblingListModel::isCopied(element, mode))
                result.append(element);
        }
    }
    for (Pxa::TreeItem *element : sourceItem->children(copyEqsTag)) {
        if (SiblingListModel::isCopied(element, mode))
            result.append(element);
    }
    // Checked before the first change, so that a refused target stays whole.
    const Pxa::ChildSpec spec = targetItem->description()->childSpec(copyEqsTag);
    // Kept and copied elements count together: with a maximum of 10, six kept and five copied make
    // 11 and the target is refused, though either group alone would fit.
    if (result.size() > spec.maxCount || result.size() < spec.minCount)
        throw Pxa::IllegalChildArraySizeError(result.size(), targetItem->xmlTag(), copyEqsTag, spec.minCount,
                                              spec.maxCount);
    // Copies of the list (source and target elements alike) take the place
    // of the target's elements in one structure change.
    targetItem->replaceChildren(copyEqsTag, result);

    if (!partial) {
        // Written again, the flag lets the rules set "is-special" of the
        // target's elements to the target's own value.
        const Pxa::TIAddr iirs = target.child(QStringLiteral("iirs-configurable"));
        // Targets without this child are left out, as there is no value to write back.
        if (targetItem->hasChild(QStringLiteral("iirs-configurable")))
            preset->setValue(iirs, preset->value(iirs));
    }
}

void CopyEqsToSiblingsDialog::accept()
{
    QStringList failures;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        // The sibling number comes from the model's role, not from the row position. It replaces
        // the last index of the base address, so base output 1 with sibling 3 addresses output 3.
        const int index = row.data(SiblingListModel::SiblingIndexRole).toInt();
        const Pxa::TIAddr target = m_baseAddress.withLastIndex(index);
        // Caught per target, so that one refusal does not stop the remaining rows; the reasons are
        // gathered into a single message after the loop.
        try {
            copyToSibling(m_preset, m_baseAddress, target, m_mode);
        } catch (const std::exception &e) {
            const QString reason = QString::fromUtf8(e.what());
            qCWarning(PxaGui::lcEditors).noquote() << "Copying EQs to" << target.toString() << "failed:" << reason;
            failures << QStringLiteral("%1: %2").arg(Pxl::channelLabel(*m_preset, target), reason);
        }
    }
    if (!failures.isEmpty())
        PxaGui::Prompter::critical(this, tr("Copy %1 failed").arg(m_elementName), failures.join(QLatin1Char('\n')));
    // The dialog closes as accepted even after failures, since other targets may already have been
    // changed.
    QDialog::accept();
}
