/*
 * Shows one check box per group of channel settings, restores the ticks from the stored settings
 * and turns them into preset tags for the caller. The constructor loads the stored ticks, then
 * applies the speaker preset block, then connects the boxes, and each of these steps builds on the
 * one before. Ticks are written back only in accept(), so a cancelled dialog changes nothing
 * stored. Apply stays disabled until at least one setting is chosen.
 */
#include "controller/channelfiles/logicalchannelpastedialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "common/utils/uiscaler.h"

namespace TarnixCon {

namespace {

const QString SettingsGroup = QStringLiteral("LogicalChannelPasteDialog");

} // namespace

// settingChecks is filled from the box pointers in the initialiser list, which works because the
// class declares it after them. The widgets are children of the dialog, which deletes them.
LogicalChannelPasteDialog::LogicalChannelPasteDialog(const QString &title, int speakerPresetBlockingReason,
                                                     QWidget *parent)
    : QDialog(parent)
    , eqCheck(new QCheckBox(QStringLiteral("EQ"), this))
    , gainCheck(new QCheckBox(QStringLiteral("Gain"), this))
    , delayCheck(new QCheckBox(QStringLiteral("Delay"), this))
    , nameColourCheck(new QCheckBox(QStringLiteral("Name and color"), this))
    , polarityCheck(new QCheckBox(QStringLiteral("Polarity"), this))
    , speakerPresetCheck(new QCheckBox(QStringLiteral("Speaker Preset"), this))
    , inputCheck(new QCheckBox(QStringLiteral("Input"), this))
    , muteAfterPasteCheck(new QCheckBox(QStringLiteral("Mute after pasting"), this))
    , settingChecks({eqCheck, gainCheck, delayCheck, nameColourCheck, polarityCheck, speakerPresetCheck, inputCheck})
    , applyButton(new QPushButton(QStringLiteral("Apply"), this))
{
    setWindowTitle(title);

    auto *question = new QLabel(QStringLiteral("Which settings do you want to apply?"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    applyButton->setProperty("ver4_style", QStringLiteral("accent"));
    applyButton->setDefault(true);
    applyButton->setMinimumWidth(PxaGui::px(95));
    cancelButton->setMinimumWidth(PxaGui::px(80));

    warningLabel = new QLabel(this);
    warningLabel->setWordWrap(true);
    warningLabel->setProperty("isWarning", true);

    auto *grid = new QGridLayout(this);
    // The dialog always takes the size its layout asks for, so it grows with the warning text and
    // the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setSpacing(5);
    grid->setContentsMargins(PxaGui::px(10), PxaGui::px(10), PxaGui::px(10), PxaGui::px(10));
    grid->addWidget(question, 0, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, PxaGui::px(10), QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0, 1, 2);
    grid->addWidget(nameColourCheck, 2, 0);
    grid->addWidget(inputCheck, 2, 1);
    grid->addWidget(gainCheck, 3, 0);
    grid->addWidget(delayCheck, 3, 1);
    grid->addWidget(eqCheck, 4, 0);
    grid->addWidget(polarityCheck, 4, 1);
    grid->addWidget(speakerPresetCheck, 5, 0);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, 6, 0, 1, 2);
    grid->addWidget(muteAfterPasteCheck, 7, 0);
    grid->addItem(new QSpacerItem(0, PxaGui::px(5), QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 0, 1, 2);
    grid->addWidget(warningLabel, 9, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, PxaGui::px(5), QSizePolicy::Minimum, QSizePolicy::Fixed), 10, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(applyButton);
    grid->addLayout(buttons, 11, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    QSettings settings;
    settings.beginGroup(SettingsGroup);
    // Every box defaults to ticked, so the first run offers a full paste.
    eqCheck->setChecked(settings.value(QStringLiteral("eq"), true).toBool());
    gainCheck->setChecked(settings.value(QStringLiteral("gain"), true).toBool());
    delayCheck->setChecked(settings.value(QStringLiteral("delay"), true).toBool());
    nameColourCheck->setChecked(settings.value(QStringLiteral("nameColour"), true).toBool());
    polarityCheck->setChecked(settings.value(QStringLiteral("polarity"), true).toBool());
    speakerPresetCheck->setChecked(settings.value(QStringLiteral("speaker"), true).toBool());
    inputCheck->setChecked(settings.value(QStringLiteral("input"), true).toBool());
    muteAfterPasteCheck->setChecked(settings.value(QStringLiteral("muteOn"), true).toBool());
    settings.endGroup();

    // This has to follow the loading above, which could otherwise tick the box again. Any value
    // but 0 disables the box; only 1 and 2 also explain why, and another value leaves the label
    // empty.
    if (speakerPresetBlockingReason != 0) {
        speakerPresetCheck->setChecked(false);
        speakerPresetCheck->setEnabled(false);
        if (speakerPresetBlockingReason == 1)
            warningLabel->setText(QStringLiteral("Speaker preset is not available on the target device or in local library"));
        else if (speakerPresetBlockingReason == 2)
            warningLabel->setText(QStringLiteral("Speaker preset cannot be applied due to the unavailable outputs"));
    }

    for (QCheckBox *box : qAsConst(settingChecks))
        connect(box, &QCheckBox::toggled, this, &LogicalChannelPasteDialog::updateApplyButton);
    connect(applyButton, &QPushButton::clicked, this, &LogicalChannelPasteDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &LogicalChannelPasteDialog::reject);
    // The ticks were loaded before the boxes were connected, so the button state is worked out
    // once by hand.
    updateApplyButton();
}

// Delay and name bring two tags each, so with everything ticked the list has eight entries. The
// speaker preset and the mute choice add no tag, and for EQ only the bypass switch is listed; the
// caller learns of the rest through the three query methods.
QStringList LogicalChannelPasteDialog::valueTagsToCopy() const
{
    QStringList tags;
    if (eqCheck->isChecked())
        tags << QStringLiteral("bypass-eq");
    if (gainCheck->isChecked())
        tags << QStringLiteral("gain");
    if (delayCheck->isChecked())
        tags << QStringLiteral("delay192") << QStringLiteral("bypass-delay");
    if (nameColourCheck->isChecked())
        tags << QStringLiteral("name") << QStringLiteral("colour");
    if (polarityCheck->isChecked())
        tags << QStringLiteral("phase-inversion");
    if (inputCheck->isChecked())
        tags << QStringLiteral("inputtype");
    return tags;
}

bool LogicalChannelPasteDialog::isEqChecked() const
{
    return eqCheck->isChecked();
}

bool LogicalChannelPasteDialog::isSpeakerPresetChecked() const
{
    return speakerPresetCheck->isChecked();
}

bool LogicalChannelPasteDialog::isMuteAfterPasteChecked() const
{
    return muteAfterPasteCheck->isChecked();
}

// Stores the ticks before the base class closes the dialog with the accepted result. The keys must
// match those read in the constructor, or a choice would be forgotten.
void LogicalChannelPasteDialog::accept()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(QStringLiteral("eq"), eqCheck->isChecked());
    settings.setValue(QStringLiteral("gain"), gainCheck->isChecked());
    settings.setValue(QStringLiteral("delay"), delayCheck->isChecked());
    settings.setValue(QStringLiteral("nameColour"), nameColourCheck->isChecked());
    settings.setValue(QStringLiteral("polarity"), polarityCheck->isChecked());
    settings.setValue(QStringLiteral("speaker"), speakerPresetCheck->isChecked());
    settings.setValue(QStringLiteral("input"), inputCheck->isChecked());
    settings.setValue(QStringLiteral("muteOn"), muteAfterPasteCheck->isChecked());
    settings.endGroup();
    QDialog::accept();
}

void LogicalChannelPasteDialog::updateApplyButton()
{
    bool any = false;
    // Only the seven setting boxes count. With nothing but "Mute after pasting" ticked, any stays
    // false and Apply is disabled, as nothing would be pasted.
    for (const QCheckBox *box : qAsConst(settingChecks))
        any = any || box->isChecked();
    applyButton->setEnabled(any);
}

} // namespace TarnixCon
