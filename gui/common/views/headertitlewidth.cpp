#include "common/views/headertitlewidth.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QVariant>

#include <algorithm>

#include "common/views/partiallysortableheaderview.h"

namespace PxaGui {

int headerTitleWidth(const QHeaderView *header, int section)
{
    const QAbstractItemModel *model = header ? header->model() : nullptr;
    if (!model)
        return 0;
    const QStyle *style = header->style();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.state |= QStyle::State_Horizontal;
    option.orientation = Qt::Horizontal;
    option.section = section;
    option.text = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    option.iconAlignment = Qt::AlignVCenter;
    // A wide section: what the style leaves of it for the label is its width
    // less the section's fixed insets.
    const int wide = 10000;
    option.rect = QRect(0, 0, wide, std::max(header->height(), header->sizeHint().height()));
    // The header elides its title to the label rectangle less its margin on
    // either side, the sort arrow's room where the arrow shows beside the
    // title and the icon's.
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int margin = 2 * headerMargin;
    // The arrow may show on a section that a click sorts by, and shows on the
    // one sorted by.
    const auto *partial = qobject_cast<const PartiallySortableHeaderView *>(header);
    const bool sortable = header->sectionsClickable() && (!partial || partial->sortableSections().contains(section));
    if (header->isSortIndicatorShown() && (sortable || header->sortIndicatorSection() == section)) {
        option.sortIndicator = QStyleOptionHeader::SortDown;
        if (Qt::Alignment(style->styleHint(QStyle::SH_Header_ArrowAlignment, nullptr, header)) & Qt::AlignVCenter)
            margin += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    }
    const QVariant decoration = model->headerData(section, Qt::Horizontal, Qt::DecorationRole);
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
        margin += style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + headerMargin;
    const int insets = wide - style->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    return option.fontMetrics.horizontalAdvance(option.text) + insets + margin;
}

} // namespace PxaGui
