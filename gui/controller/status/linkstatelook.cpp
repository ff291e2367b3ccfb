/*
 * Turns a sync state into an LED colour and a translated word, so that the status line and the
 * system information dialog show the same state alike.
 */
#include "controller/status/linkstatelook.h"

#include <QCoreApplication>

#include "common/styleparams/globalstyleparams.h"

namespace TarnixCon {

LinkStateLook linkStateLook(Pxl::AbstractSyncManager::LinkState state)
{
    const GlobalStyleParams *style = GlobalStyleParams::instance();
    switch (state) {
    case Pxl::AbstractSyncManager::InSync:
        // A free function has no tr(), so the words are looked up in the dialog's translation
        // context.
        return {style->linkIndicatorInSync(), QCoreApplication::translate("TarnixCon::SystemInfoDialog", "Connected")};
    case Pxl::AbstractSyncManager::Syncing:
        return {style->linkIndicatorSyncing(),
                QCoreApplication::translate("TarnixCon::SystemInfoDialog", "Synchronizing...")};
    case Pxl::AbstractSyncManager::OutOfSync:
    case Pxl::AbstractSyncManager::Unreadable:
        break;
    }
    // Reached by the two states that break above and by a value outside the enumeration.
    return {style->linkIndicatorOutOfSync(),
            QCoreApplication::translate("TarnixCon::SystemInfoDialog", "Disconnected")};
}

} // namespace TarnixCon
