#pragma once

#include <QDialog>
#include <QPointer>

#include "pxl/scenario/speakergroupobject.h"

class QDialogButtonBox;
class RowWiseHoverTableView;
class SpeakerGroupSyncParamModel;

// Lets the user pick one member of a speaker group whose value of a setting
// all other members take over. Only a member that has a value can be picked;
// nothing is written without one.
class SpeakerGroupSyncParamDialog : public QDialog
{
    Q_OBJECT
public:
    SpeakerGroupSyncParamDialog(Pxl::SpeakerGroupObject *group, const QString &parameter, QWidget *parent = nullptr);

    SpeakerGroupSyncParamModel *model() const { return m_model; }

public slots:
    void accept() override;
    void updateOkButton();

private:
    int selectedRow() const;

    QString m_parameter;
    QPointer<Pxl::SpeakerGroupObject> m_group;
    SpeakerGroupSyncParamModel *m_model = nullptr;
    RowWiseHoverTableView *m_table = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
