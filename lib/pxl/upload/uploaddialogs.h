#pragma once

#include <QString>
#include <QVector>

#include "pxa/presetlist/xoverpresetinfolist.h"
#include "pxl/upload/presethelpers.h"

class QObject;

namespace Pxl {

// What the user chose in the dialog about crossover presets that are on the
// device already: the project positions to skip and those to upload again
// into their slots; both empty when the dialog was cancelled.
struct XoverDuplicatesChoice
{
    bool accepted = false;
    QVector<Pxa::XoverPresetInfoList::Position> skipPositions;
    QVector<Pxa::XoverPresetInfoList::Position> reuploadPositions;
};

// The questions and reports of the project uploads. The library has no
// widgets: the window layer supplies the boxes and the duplicates dialog,
// and tests answer them. Every parent is the window that started the upload
// (a widget there); it may be null.
class UploadDialogs
{
public:
    enum Icon {
        Information,
        Warning,
        Critical,
    };

    virtual ~UploadDialogs();

    // A rich-text box with Cancel and one named button; true exactly when that
    // button closed it. Outside texts in richText are escaped by the caller.
    virtual bool confirm(QObject *parent, Icon icon, const QString &title, const QString &richText,
                         const QString &acceptText) = 0;
    // A box with one button: Close when closeButton, else OK. The text is
    // plain unless richText.
    virtual void tell(QObject *parent, Icon icon, const QString &title, const QString &text, bool closeButton,
                      bool richText) = 0;
    // The duplicates dialog over the project's crossover list.
    virtual XoverDuplicatesChoice chooseDuplicates(QObject *parent, const Pxa::XoverPresetInfoList &projectList,
                                                   const QVector<XoverDuplicatePair> &duplicates,
                                                   const QString &deviceName) = 0;
};

} // namespace Pxl
