#pragma once

// Checks of what a shown window draws: no text of a label, button, group box
// title, tab, table header or spin box is cut (and, where a window asks,
// of a table's cells, combo boxes and progress bars) (wider than the space its
// widget has on screen, clipped by the widgets around it, as in a scroll
// area's viewport) and every plot canvas has a minimum width. The window
// tests run them on the windows whose screenshots they save, at the
// window's default size and at 125 % scale (LabelFit::ScaleGuard).

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QRect>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <QtTest/QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include "common/style/applicationstyle.h"
#include "common/utils/uiscaler.h"

namespace LabelFit {

// The width of the widget's span that its ancestors up to the window let be
// seen (a scroll area's viewport cuts what lies beyond it).
inline int visibleWidth(const QWidget *widget)
{
    QRect span(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        const QRect area(w->mapTo(widget->window(), QPoint(0, 0)), w->size());
        span.setLeft(std::max(span.left(), area.left()));
        span.setRight(std::min(span.right(), area.right()));
        if (w->isWindow())
            break;
    }
    return std::max(0, span.width());
}

inline QString plainOf(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain;
}

// The text as drawn with its mnemonic shown: a single "&" marks the next
// character and is not drawn, "&&" is drawn as one "&".
inline QString mnemonicShown(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

inline int textWidth(const QFontMetrics &metrics, const QString &text, bool rich, const QFont &font)
{
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(text);
        return int(std::ceil(document.idealWidth()));
    }
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

inline QString describe(const QWidget *widget, const QString &text, int needed, int has)
{
    return QStringLiteral("%1 \"%2\" \"%3\": needs %4 px, has %5 px")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text,
             QString::number(needed), QString::number(has));
}

inline void checkLabel(const QLabel *label, QStringList *cut)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
        return;
    const QRect contents = label->contentsRect();
    const int frame = label->width() - contents.width();
    const int margin = 2 * label->margin() + std::max(0, label->indent());
    const int has = visibleWidth(label) - frame - margin;
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (label->wordWrap()) {
        // Wraps within its width; cut when its lines need more height.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            cut->append(QStringLiteral("%1 (wrapped, needs %2 px of height, has %3 px)")
                            .arg(describe(label, text, needed, label->height()), QString::number(needed),
                                 QString::number(label->height())));
        return;
    }
    // A label with a buddy shows its mnemonic underlined instead of the "&".
    const QString shown = label->buddy() && !rich ? mnemonicShown(text) : text;
    const int needed = textWidth(label->fontMetrics(), shown, rich, label->font());
    if (needed > has)
        cut->append(describe(label, text, needed, has));
}

inline void checkButton(const QAbstractButton *button, QStringList *cut)
{
    const QString text = plainOf(button->text());
    if (text.isEmpty())
        return;
    int needed = button->fontMetrics().horizontalAdvance(text);
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        // The text starts after the indicator and its spacing.
        const QStyle::PixelMetric indicator =
            qobject_cast<const QCheckBox *>(button) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
        needed += button->style()->pixelMetric(indicator, nullptr, button)
                  + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else {
        // A button's frame and a little room on either side.
        needed += 6;
    }
    const int has = visibleWidth(button);
    if (needed > has)
        cut->append(describe(button, text, needed, has));
}

inline void checkGroupBox(const QGroupBox *box, QStringList *cut)
{
    const QString title = plainOf(box->title());
    if (title.isEmpty())
        return;
    const int needed = box->fontMetrics().horizontalAdvance(title) + (box->isCheckable() ? 24 : 8);
    const int has = visibleWidth(box);
    if (needed > has)
        cut->append(describe(box, title, needed, has));
}

inline void checkSpinBox(const QAbstractSpinBox *box, QStringList *cut)
{
    const QLineEdit *edit = box->findChild<QLineEdit *>();
    if (!edit || box->text().isEmpty())
        return;
    const int needed = edit->fontMetrics().horizontalAdvance(box->text()) + 4;
    const int has = std::min(edit->contentsRect().width(), visibleWidth(edit));
    if (needed > has)
        cut->append(describe(box, box->text(), needed, has));
}

inline void checkTabBar(const QTabBar *bar, QStringList *cut)
{
    const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast
                          || bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect rect = bar->tabRect(i);
        // The text and a little room on either side (an elided tab has less).
        const int needed = bar->fontMetrics().horizontalAdvance(plainOf(bar->tabText(i))) + 8
                           + (bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width());
        const int has = vertical ? rect.height() : rect.width();
        if (needed > has)
            cut->append(describe(bar, bar->tabText(i), needed, has));
        // A tab beyond the bar's end sits behind its scroll buttons.
        const int end = vertical ? rect.bottom() : rect.right();
        const int barEnd = vertical ? bar->height() : bar->width();
        if (rect.left() < 0 || rect.top() < 0 || end >= barEnd)
            cut->append(describe(bar, bar->tabText(i) + QStringLiteral(" (behind scroll buttons)"), end + 1, barEnd));
    }
    for (const QToolButton *scroll : bar->findChildren<QToolButton *>()) {
        if (scroll->isVisible()) {
            cut->append(QStringLiteral("QTabBar \"%1\": shows scroll buttons").arg(bar->objectName()));
            break;
        }
    }
}

// The titles of a horizontal header: each shows whole in its section, as the
// header paints it. The header elides its title to the label rectangle of
// the section's style less twice the header margin (and the sort arrow's
// room on the section that shows it, and the icon's); a header that does not
// elide draws it in the label rectangle, on as many lines as it holds where
// the title may wrap; a section beyond the header's end is cut where the
// header ends.
inline void checkHeader(const QHeaderView *header, QStringList *cut)
{
    const QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return;
    const QStyle *style = header->style();
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const bool arrowOnTheSide =
        Qt::Alignment(style->styleHint(QStyle::SH_Header_ArrowAlignment, nullptr, header)) & Qt::AlignVCenter;
    const int visible = visibleWidth(header);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.section = section;
        option.text = text;
        option.rect = QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
        const QVariant alignment = model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
        option.textAlignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : header->defaultAlignment();
        option.iconAlignment = Qt::AlignVCenter;
        int margin = 2 * headerMargin;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section) {
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                       : QStyleOptionHeader::SortUp;
            if (arrowOnTheSide)
                margin += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        }
        const QVariant decoration = model->headerData(section, Qt::Horizontal, Qt::DecorationRole);
        if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull()) {
            option.icon = decoration.value<QIcon>();
            margin += style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + headerMargin;
        }
        const QRect label = style->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        // What the section's end beyond the header's end loses.
        const int hidden = std::max(0, option.rect.right() + 1 - visible);
        // A header that elides leaves the margin free; one that does not
        // draws in the whole label rectangle (and cuts what lies beyond it).
        const int has = label.width() - hidden - (header->textElideMode() != Qt::ElideNone ? margin : 0);
        if (option.textAlignment & Qt::TextWordWrap) {
            // Broken at spaces into the lines the label's height holds, each
            // word within the label's width.
            int widestWord = 0;
            for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widestWord = std::max(widestWord, option.fontMetrics.horizontalAdvance(word));
            const QRect wrapped = option.fontMetrics.boundingRect(QRect(0, 0, std::max(1, has), 100000),
                                                                  Qt::TextWordWrap | Qt::AlignLeft, text);
            if (widestWord > has || wrapped.height() > label.height())
                cut->append(QStringLiteral("%1 (wrapped into %2 px of height, has %3 px)")
                                .arg(describe(header, text, widestWord, has))
                                .arg(wrapped.height())
                                .arg(label.height()));
            continue;
        }
        const int needed = option.fontMetrics.horizontalAdvance(text);
        if (needed > has)
            cut->append(describe(header, text, needed + header->sectionSize(section) - has, header->sectionSize(section)));
    }
}

// The width in which a view item draws a line of text, as the style lays it
// out (a fraction of a pixel counts).
inline double naturalTextWidth(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0.0;
    if (line.isValid()) {
        line.setLineWidth(1.0e6);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

// The cells of a table (cutCells): each shown text fits its column as the
// table's style draws it. The style measures the cell's contents (the text as
// the delegate shows it, check box, icon, its text margins and, under a style
// sheet, the item's border and padding), whatever size hint the model gives;
// the column also holds the grid line. The style elides a text that is wider
// than the room its margins leave.
inline void checkTableCells(const QTableView *table, QStringList *cut)
{
    const QAbstractItemModel *model = table->model();
    if (!model)
        return;
    const int grid = table->showGrid() ? 1 : 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (table->isRowHidden(row))
            continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            const QModelIndex index = model->index(row, column);
            const QVariant display = index.data(Qt::DisplayRole);
            // A flag is drawn as a check box, not as its text.
            if (display.toString().isEmpty() || display.userType() == QMetaType::Bool || table->indexWidget(index))
                continue;
            QStyleOptionViewItem option;
            option.initFrom(table);
            option.widget = table;
            option.rect = table->visualRect(index);
            const QVariant font = index.data(Qt::FontRole);
            option.font = font.canConvert<QFont>() ? font.value<QFont>() : table->font();
            option.fontMetrics = QFontMetrics(option.font);
            option.features = QStyleOptionViewItem::HasDisplay;
            const auto *styled = qobject_cast<const QStyledItemDelegate *>(table->itemDelegate(index));
            option.text = styled ? styled->displayText(display, table->locale()) : display.toString();
            const QVariant alignment = index.data(Qt::TextAlignmentRole);
            option.displayAlignment =
                alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
            const QVariant check = index.data(Qt::CheckStateRole);
            if (check.isValid()) {
                option.features |= QStyleOptionViewItem::HasCheckIndicator;
                option.checkState = Qt::CheckState(check.toInt());
            }
            const QVariant decoration = index.data(Qt::DecorationRole);
            if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull()) {
                option.features |= QStyleOptionViewItem::HasDecoration;
                option.icon = decoration.value<QIcon>();
                option.decorationSize = table->iconSize().isValid()
                    ? table->iconSize()
                    : QSize(table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table),
                            table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, table));
            }
            const QSize contents =
                table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
            const double text = naturalTextWidth(option.text, option.font);
            const int margins = contents.width() - int(std::ceil(text));
            const int has = table->columnWidth(column) - grid - margins;
            if (text > has)
                cut->append(describe(table, QStringLiteral("row %1: %2").arg(row).arg(option.text),
                                     contents.width() + grid, table->columnWidth(column)));
        }
    }
}

// The items of a list or tree view (cutItems): each text shown in the
// viewport fits the rectangle the view gives its item, as the style draws
// it (its margins, check box and icon counted); the viewport cuts what lies
// beyond it.
inline void checkViewItems(const QAbstractItemView *view, QStringList *cut)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QRect viewport = view->viewport()->rect();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        for (int column = 0; column < model->columnCount(root); ++column) {
            const QModelIndex index = model->index(row, column, root);
            const QRect rect = view->visualRect(index);
            if (!rect.isValid() || !rect.intersects(viewport))
                continue;
            const QVariant display = index.data(Qt::DisplayRole);
            if (display.toString().isEmpty() || display.userType() == QMetaType::Bool)
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.widget = view;
            option.rect = rect;
            const QVariant font = index.data(Qt::FontRole);
            option.font = font.canConvert<QFont>() ? font.value<QFont>() : view->font();
            option.fontMetrics = QFontMetrics(option.font);
            option.features = QStyleOptionViewItem::HasDisplay;
            option.text = display.toString();
            const QVariant decoration = index.data(Qt::DecorationRole);
            if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull()) {
                option.features |= QStyleOptionViewItem::HasDecoration;
                option.icon = decoration.value<QIcon>();
                option.decorationSize = view->iconSize().isValid()
                    ? view->iconSize()
                    : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view),
                            view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view));
            }
            const QSize contents = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view);
            const double text = naturalTextWidth(option.text, option.font);
            const int margins = contents.width() - int(std::ceil(text));
            const int shown = std::min(rect.right(), viewport.right()) - std::max(rect.left(), viewport.left()) + 1;
            if (text > shown - margins)
                cut->append(describe(view, QStringLiteral("row %1: %2").arg(row).arg(option.text), contents.width(),
                                     shown));
        }
    }
}

// A combo box's current text fits the field its style draws it in (beside
// the arrow, inside the frame). An editable combo box scrolls its text.
inline void checkComboBox(const QComboBox *combo, QStringList *cut)
{
    const QString text = combo->currentText();
    if (text.isEmpty() || combo->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = text;
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    option.subControls = QStyle::SC_All;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The label is drawn a pixel inside the field, after its icon.
    int needed = combo->fontMetrics().horizontalAdvance(text) + 2;
    if (!option.currentIcon.isNull())
        needed += option.iconSize.width() + 4;
    const int has = std::min(field.width(), visibleWidth(combo) - (combo->width() - field.width()));
    if (needed > has)
        cut->append(describe(combo, text, needed, has));
}

// A progress bar's text fits the label rectangle its style draws it in.
inline void checkProgressBar(const QProgressBar *bar, QStringList *cut)
{
    const QString text = bar->text();
    if (!bar->isTextVisible() || text.isEmpty() || bar->orientation() != Qt::Horizontal)
        return;
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.progress = bar->value();
    option.text = text;
    option.textAlignment = bar->alignment();
    option.textVisible = true;
    option.state |= QStyle::State_Horizontal;
    // The style places the label over the bar (a style sheet's label rect
    // is the text's own, centred, and may reach beyond the bar); what lies
    // outside the bar's contents is not drawn.
    const QRect label = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
    QRect contents = bar->style()->subElementRect(QStyle::SE_ProgressBarContents, &option, bar);
    if (!contents.isValid())
        contents = bar->rect();
    const int needed = bar->fontMetrics().horizontalAdvance(text);
    const int has = std::min({label.intersected(contents).width(), needed,
                              visibleWidth(bar) - (bar->width() - contents.width())});
    if (needed > has)
        cut->append(describe(bar, text, needed, has));
}

// Every visible text of the window that is cut, described; empty when all
// are whole. Without headers, the titles of tables' headers are left out.
inline QStringList cutTexts(const QWidget *window, bool headers = true)
{
    QStringList cut;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        if (auto *label = qobject_cast<const QLabel *>(widget))
            checkLabel(label, &cut);
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            checkButton(button, &cut);
        else if (auto *box = qobject_cast<const QGroupBox *>(widget))
            checkGroupBox(box, &cut);
        else if (auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
            checkSpinBox(spin, &cut);
        else if (auto *bar = qobject_cast<const QTabBar *>(widget))
            checkTabBar(bar, &cut);
        else if (auto *header = qobject_cast<const QHeaderView *>(widget); header && headers)
            checkHeader(header, &cut);
    }
    return cut;
}

// Every visible label of the window whose text is cut, described.
inline QStringList cutLabels(const QWidget *window)
{
    QStringList cut;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisible() && label->width() > 0)
            checkLabel(label, &cut);
    }
    return cut;
}

// Every title of a visible table's or tree's header that its section cuts,
// described.
inline QStringList cutHeaders(const QWidget *window)
{
    QStringList cut;
    for (const QHeaderView *header : window->findChildren<QHeaderView *>()) {
        if (header->isVisible() && header->width() > 0)
            checkHeader(header, &cut);
    }
    return cut;
}

// Every text of a visible table's cell that its column cuts, described (the
// windows whose tables are meant to show their texts whole ask for it).
inline QStringList cutCells(const QWidget *window)
{
    QStringList cut;
    for (const QTableView *table : window->findChildren<QTableView *>()) {
        if (table->isVisible() && table->width() > 0)
            checkTableCells(table, &cut);
    }
    return cut;
}

// Every text of a visible list or tree view's item that is cut, described
// (the windows whose lists are meant to show their texts whole ask for it).
inline QStringList cutItems(const QWidget *window)
{
    QStringList cut;
    for (const QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (view->isVisible() && view->width() > 0 && !qobject_cast<const QTableView *>(view)
            && (qobject_cast<const QListView *>(view) || qobject_cast<const QTreeView *>(view)))
            checkViewItems(view, &cut);
    }
    return cut;
}

// Every text of a visible combo box or progress bar that is cut, described
// (the windows whose controls are meant to show their texts whole ask for it).
inline QStringList cutControls(const QWidget *window)
{
    QStringList cut;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        if (auto *combo = qobject_cast<const QComboBox *>(widget))
            checkComboBox(combo, &cut);
        else if (auto *bar = qobject_cast<const QProgressBar *>(widget))
            checkProgressBar(bar, &cut);
    }
    return cut;
}

// Every visible plot whose canvas is narrower than minimumWidth pixels
// (scaled like the program's own lengths).
inline QStringList narrowPlots(const QWidget *window, int minimumWidth)
{
    QStringList narrow;
    const int wanted = PxaGui::UiScaler::px(minimumWidth);
    for (const QwtPlot *plot : window->findChildren<QwtPlot *>()) {
        if (!plot->isVisible() || !plot->canvas())
            continue;
        const int has = std::min(plot->canvas()->width(), visibleWidth(plot->canvas()));
        if (has < wanted)
            narrow.append(QStringLiteral("%1 \"%2\": canvas %3 px wide, wants %4 px")
                              .arg(QString::fromLatin1(plot->metaObject()->className()), plot->objectName(),
                                   QString::number(has), QString::number(wanted)));
    }
    return narrow;
}

// Lays the window out (posted layout requests and resizes) before a check.
inline void settle(QWidget *window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    window->grab();
}

// For one test: the screen of a user at 100 % (1.0) or 125 % (1.25) scale,
// as a desktop hands it to the program with high-DPI scaling off: a logical
// DPI of 96 x scale, the desktop's 9 pt interface font drawn with that many
// pixels per inch, and the scale factor the program computes from both at
// start. Restored when it ends.
class ScaleGuard
{
public:
    explicit ScaleGuard(double scale)
        : m_factor(PxaGui::UiScaler::scaleFactor())
        , m_font(QApplication::font())
    {
        QFont font = m_font;
        const double points = 9.0;
        // The test platform's screens have 96 dots per inch.
        font.setPointSizeF(points * scale);
        QApplication::setFont(font);
        PxaGui::UiScaler::setScaleFactor(applicationScaleFactor(96.0 * scale, points));
    }
    ~ScaleGuard()
    {
        PxaGui::UiScaler::setScaleFactor(m_factor);
        QApplication::setFont(m_font);
    }
    ScaleGuard(const ScaleGuard &) = delete;
    ScaleGuard &operator=(const ScaleGuard &) = delete;

private:
    double m_factor;
    QFont m_font;
};

// Adds what is cut in the shown window (texts, plots narrower than plotWidth
// unscaled pixels, and the caller's own findings) to faults, each once.
inline void collect(QWidget *window, int plotWidth, QStringList *faults, const QStringList &more = {})
{
    settle(window);
    for (const QString &fault : cutTexts(window) + narrowPlots(window, plotWidth) + more) {
        if (!faults->contains(fault))
            faults->append(fault);
    }
}

} // namespace LabelFit

// Fails the test when faults holds anything, each fault in the log.
#define VERIFY_NOTHING_CUT(faults)                                                                                     \
    do {                                                                                                               \
        for (const QString &fault_ : (faults))                                                                         \
            qWarning().noquote() << "Not whole:" << fault_;                                                            \
        QVERIFY2((faults).isEmpty(), qPrintable(QStringLiteral("%1 texts or plots cut").arg((faults).size())));       \
    } while (false)
