/*
 * Mirrors the preset lists of the installed speaker library into a list model. The constructor
 * ties updateXpilLib to the library's modelReset signal and then calls it once itself, so the
 * model starts filled and each later reset replaces its lists.
 */
#include "pxl/definitions/dsdddfacadebuiltinlib.h"

#include "pxa/core/exception.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/libraries/xoverpresetlistmodel.h"

namespace Pxl {

DsdDddFacadeBuiltInLib::DsdDddFacadeBuiltInLib(SpeakerLibrary *library, QObject *parent)
    : DsdDddFacade(parent), m_library(library), m_model(new XoverPresetListModel(this))
{
    if (library)
        connect(library, &SpeakerLibrary::modelReset, this, &DsdDddFacadeBuiltInLib::updateXpilLib);
    updateXpilLib();
}

DsdDddFacadeBuiltInLib::~DsdDddFacadeBuiltInLib() = default;

SpeakerLibrary *DsdDddFacadeBuiltInLib::presetLibrary() const
{
    return m_library.data();
}

QString DsdDddFacadeBuiltInLib::fileName() const
{
    return tr("Local Library");
}

void DsdDddFacadeBuiltInLib::updateXpilLib()
{
    QMap<QString, Pxa::XoverPresetInfoList> lists;
    try {
        // The QPointer turns null once the library is destroyed, so a later call sets an empty map
        // instead of reading a dead object.
        if (m_library)
            lists = m_library->xoverPresetInfoLists();
    } catch (const Pxa::Exception &e) {
        qCCritical(lcRegistry).noquote() << "An unexpected error occurred in updateXpilLib" << e.message();
        lists.clear();
    }
    m_model->setPresetInfoLists(lists);
}

QSharedPointer<DsdDddFacadeBuiltInLib> makeBuiltInLibFacade(SpeakerLibrary *library)
{
    return QSharedPointer<DsdDddFacadeBuiltInLib>::create(library);
}

} // namespace Pxl
