#include "controller/eq/pceqtabledelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "common/inputs/frequencydoublespinbox.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "pxa/tables/globaltables.h"

namespace {

const QLatin1String kButton("button");
const QLatin1String kCheckbox("checkbox");
const QLatin1String kIcon("icon");
const QLatin1String kScalar("scalar");

QSize bandIconSize()
{
    const int edge = GlobalStyleParams::instance() ? GlobalStyleParams::instance()->eqTableIconSize() : 20;
    return PxaGui::UiScaler::size(QSize(edge, edge));
}

QIcon bandIcon(int band, bool drawn)
{
    GlobalStyleParams *params = GlobalStyleParams::instance();
    return params ? params->numberIcon(band, drawn) : QIcon();
}

// The quality's single step follows its value.
void followStepTable(QDoubleSpinBox *spin)
{
    spin->setSingleStep(Pxa::stepForValue(Pxa::scalarStepTable(), spin->value()));
}

} // namespace

PcEqTableDelegate::PcEqTableDelegate(QAbstractItemView *view)
    : EqTableDelegate(view)
{
}

QWidget *PcEqTableDelegate::createButton(const QModelIndex &index) const
{
    if (index.data(ButtonKindRole).toString() != kCheckbox)
        return EqTableDelegate::createButton(index);
    const int band = index.data(EqIdRole).toInt();
    auto *button = new QPushButton;
    button->setIcon(bandIcon(band, false));
    button->setCheckable(true);
    button->setProperty("glowing", true);
    button->setProperty("eqId", band);
    button->setIconSize(bandIconSize());
    connect(button, &QPushButton::toggled, this, &EqTableDelegate::forceCommit);
    button->installEventFilter(const_cast<PcEqTableDelegate *>(this));
    return button;
}

QWidget *PcEqTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QString kind = index.data(CellKindRole).toString();
    const QString unit = index.data(UnitRole).toString().trimmed();
    QWidget *editor = nullptr;
    if (kind == kScalar && unit == QLatin1String("Hz")) {
        auto *frequency = new FrequencyDoubleSpinBox(false, parent);
        frequency->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        editor = frequency;
    } else if (kind == kScalar && unit.isEmpty()) {
        auto *quality = new QDoubleSpinBox(parent);
        quality->setRange(index.data(MinimumRole).toDouble(), index.data(MaximumRole).toDouble());
        quality->setDecimals(2);
        connect(quality, qOverload<double>(&QDoubleSpinBox::valueChanged), quality,
                [quality] { followStepTable(quality); });
        editor = quality;
    } else {
        editor = EqTableDelegate::createEditor(parent, option, index);
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setKeyboardTracking(false);
        spin->setAlignment(Qt::AlignCenter);
        spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &EqTableDelegate::forceCommit);
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    }
    emit const_cast<PcEqTableDelegate *>(this)->elementHovered(index.data(EqIdRole).toInt());
    return editor;
}

void PcEqTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    EqTableDelegate::setEditorData(editor, index);
    // The value is set without signals; the step follows it here.
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (spin && !qobject_cast<FrequencyDoubleSpinBox *>(editor) && index.data(CellKindRole).toString() == kScalar
        && index.data(UnitRole).toString().trimmed().isEmpty())
        followStepTable(spin);
}

void PcEqTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    EqTableDelegate::setModelData(editor, model, index);
}

bool PcEqTableDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        bool ok = false;
        const int band = watched->property("eqId").toInt(&ok);
        if (ok)
            emit elementHovered(band);
    }
    return EqTableDelegate::eventFilter(watched, event);
}

void PcEqTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    const bool editable = index.flags() & Qt::ItemIsEditable;
    if (!editable)
        opt.state |= QStyle::State_ReadOnly;
    const bool hovered = editable && index.data(HighlightedRole).toBool();

    const QString kind = index.data(CellKindRole).toString();
    QWidget *widget = view()->indexWidget(index);
    if (kind == kIcon) {
        if (!widget) {
            auto *label = new QLabel;
            label->setAlignment(Qt::AlignCenter);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            view()->setIndexWidget(index, label);
            widget = label;
        }
    } else {
        EqTableDelegate::paint(painter, opt, index);
        widget = view()->indexWidget(index);
    }

    if (widget) {
        const int band = index.data(EqIdRole).toInt();
        bool known = false;
        const int shownBand = widget->property("eqId").toInt(&known);
        if (kind == kButton && index.data(ButtonKindRole).toString() == kCheckbox && (!known || shownBand != band)) {
            if (auto *button = qobject_cast<QPushButton *>(widget))
                button->setIcon(bandIcon(band, false));
            widget->setProperty("eqId", band);
        } else if (kind == kIcon) {
            const bool on = index.data(Qt::DisplayRole).toBool();
            const QVariant shownOn = widget->property("isChecked");
            if (!known || shownBand != band || !shownOn.isValid() || shownOn.toBool() != on) {
                if (auto *label = qobject_cast<QLabel *>(widget))
                    label->setPixmap(bandIcon(band, true).pixmap(bandIconSize(), QIcon::Normal,
                                                                 on ? QIcon::On : QIcon::Off));
                widget->setProperty("eqId", band);
                widget->setProperty("isChecked", on);
            }
        }
        PxaGui::setBoolStyleProperty(widget, index.row() == 0 ? "highlightTop" : "highlightBottom", hovered);
    }

    if (hovered) {
        painter->save();
        GlobalStyleParams *params = GlobalStyleParams::instance();
        painter->setPen(params ? params->eqTableHoverBorder() : QColor(Qt::blue));
        painter->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        if (index.model() && index.row() == index.model()->rowCount(index.parent()) - 1)
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
}
