#pragma once

#include <QDialog>
#include <QVector>

class QDialogButtonBox;
class QListView;

namespace Pxl {
class ListenerAreaObject;
class ListenerObjectsModel;
class LoudspeakerSystemObject;
} // namespace Pxl

class AudienceInSightOfSpeakerModel;

// Chooses the audience areas an automatic splay aims a line array at: the
// areas in sight of the array, all selected at first; OK needs one at least.
class AutoSplayDialog : public QDialog
{
    Q_OBJECT
public:
    AutoSplayDialog(Pxl::ListenerObjectsModel *listeners, Pxl::LoudspeakerSystemObject *system,
                    QWidget *parent = nullptr);
    ~AutoSplayDialog() override;

    // The selected areas in the order they were selected.
    QVector<Pxl::ListenerAreaObject *> selectedAreas() const;

private:
    void updateOkButton();

    AudienceInSightOfSpeakerModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
