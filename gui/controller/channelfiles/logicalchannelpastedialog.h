#pragma once

#include <QDialog>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace TarnixCon {

// Asks which settings of a copied logical channel are pasted onto another
// channel, and remembers the answer for the next time. The caller runs it,
// reads the choice after acceptance and does the copying itself.
class LogicalChannelPasteDialog : public QDialog
{
    Q_OBJECT

public:
    // Why the speaker preset cannot be pasted: 0 it can, 1 the source's speaker
    // preset is neither on the target device nor in the local library, 2 the
    // target lacks free outputs for it.
    LogicalChannelPasteDialog(const QString &title, int speakerPresetBlockingReason, QWidget *parent = nullptr);

    // The value tags of the checked settings, in the order EQ, Gain, Delay,
    // Name and color, Polarity, Input.
    QStringList valueTagsToCopy() const;
    bool isEqChecked() const;
    bool isSpeakerPresetChecked() const;
    bool isMuteAfterPasteChecked() const;

    void accept() override;

private:
    void updateApplyButton();

    QCheckBox *eqCheck;
    QCheckBox *gainCheck;
    QCheckBox *delayCheck;
    QCheckBox *nameColourCheck;
    QCheckBox *polarityCheck;
    QCheckBox *speakerPresetCheck;
    QCheckBox *inputCheck;
    QCheckBox *muteAfterPasteCheck;
    QVector<QCheckBox *> settingChecks;
    QPushButton *applyButton;
    QLabel *warningLabel = nullptr;
};

} // namespace TarnixCon
