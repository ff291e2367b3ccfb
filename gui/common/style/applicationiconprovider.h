#pragma once

#include "common/styleparams/globalstyleparams.h"

// The application's icons: the mono icon sets (embedded white and grey
// variants, or the live styling folder's "icons" set), the mute buttons'
// speaker icon and the number badges.
class ApplicationIconProvider : public GlobalStyleParams::IconProvider
{
public:
    ~ApplicationIconProvider() override;
    QIcon icon(const QString &name, bool forTable, const QString &onName) override;
    QIcon speakerIcon() override;
    // Highlighted: a badge showing index; otherwise the stored badge of list
    // position index (showing index + 1), empty outside the stored list.
    QIcon numberIcon(int index, bool highlighted) override;
};
