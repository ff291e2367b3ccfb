/*
 * Collects small helpers for widgets, among them size hints, restyling, meter colours, window
 * activation and HTML lists. The restyling helpers build on one another: the property setters
 * store a value that differs from the present one and then repolish the widget, alone or with its
 * descendants. Two helpers install lasting connections, which end with the widget they serve.
 */
#include "common/utils/guiutils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QStyle>
#include <QValidator>
#include <QVariant>
#include <QWidget>

#include <cmath>

#include "common/meters/levelmeterinterface.h"
#include "common/styleparams/globalstyleparams.h"

namespace PxaGui {

QSize itemSizeHintForChars(int n)
{
    // With an average character width of 7 and a height of 16, n = 10 gives 77 x 24.
    const QFontMetrics metrics(QApplication::font("QAbstractItemView"));
    return QSize(qRound(n * metrics.averageCharWidth() * 1.1), qRound(metrics.height() * 1.5));
}

QPixmap centredPixmap(const QPixmap &source, const QSize &size)
{
    QPixmap result(size);
    // A new pixmap has undefined content, so the margins need clearing. A larger source gets
    // negative offsets and is cropped on both sides.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap((size.width() - source.width()) / 2, (size.height() - source.height()) / 2, source);
    return result;
}

void repolish(QWidget *widget)
{
    // Style sheet selectors on properties are evaluated when a widget is polished, so a changed
    // property shows only after this.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void repolishRecursive(QWidget *widget)
{
    repolish(widget);
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child))
            repolishRecursive(w);
}

static void repolishAs(QWidget *widget, bool recursive)
{
    if (recursive)
        repolishRecursive(widget);
    else
        repolish(widget);
}

bool setBoolStyleProperty(QWidget *widget, const char *name, bool value, bool recursive)
{
    // An unset property reads as false, so setting false on it stores nothing and repolishes
    // nothing.
    if (widget->property(name).toBool() == value)
        return value;
    widget->setProperty(name, value);
    repolishAs(widget, recursive);
    return value;
}

void setStringStyleProperty(QWidget *widget, const char *name, const QString &value, bool recursive)
{
    if (widget->property(name).toString() == value)
        return;
    widget->setProperty(name, value);
    repolishAs(widget, recursive);
}

void enableValidationStyling(QLineEdit *lineEdit)
{
    QObject::connect(lineEdit, &QLineEdit::textChanged, lineEdit, [lineEdit] { repolish(lineEdit); });
    // Only the validator present at this moment is watched, so it must be set before the call.
    if (const QValidator *validator = lineEdit->validator())
        QObject::connect(validator, &QValidator::changed, lineEdit, [lineEdit] { repolish(lineEdit); });
}

void applyGlobalMeterColours(LevelMeterInterface *meter, bool muted)
{
    const GlobalStyleParams *p = GlobalStyleParams::instance();
    if (!p || !meter)
        return;
    if (muted)
        meter->setColorScheme(p->meterLevelMuteLow(), p->meterLevelMuteMid(), p->meterLevelMuteLimit(),
                              p->meterLevelColourSection());
    else
        meter->setColorScheme(p->meterLevelLow(), p->meterLevelMid(), p->meterLevelLimit(),
                              p->meterLevelColourSection());
}

void bringToFront(QWidget *window)
{
    // A visible maximised window skips showNormal and so keeps its size.
    if (window->isHidden() || window->isMinimized())
        window->showNormal();
    window->activateWindow();
    window->raise();
}

bool isHiddenOnPurpose(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A child not yet shown also counts as hidden; the attribute tells an explicit hide from
        // that.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
        // The search ends at the window, so a hidden owner of a dialog does not count.
        if (w->isWindow())
            break;
    }
    return false;
}

static QString htmlList(const QString &tag, const QStringList &items)
{
    QString html = QStringLiteral("<%1>").arg(tag);
    // Items are appended rather than passed to arg, so a %1 inside one stays as it is.
    for (const QString &item : items)
        html += QStringLiteral("<li>") + item + QStringLiteral("</li>");
    return html + QStringLiteral("</%1>").arg(tag);
}

QString toHtmlNumberedList(const QStringList &items)
{
    return htmlList(QStringLiteral("ol"), items);
}

QString toHtmlBulletList(const QStringList &items)
{
    return htmlList(QStringLiteral("ul"), items);
}

void sizeStackToCurrentPage(QStackedWidget *stack)
{
    const auto apply = [stack](int current) {
        for (int i = 0; i < stack->count(); ++i) {
            // Ignored pages add nothing to the stack's size hint, so the current page alone sets
            // it.
            const QSizePolicy::Policy policy = i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
            stack->widget(i)->setSizePolicy(policy, policy);
        }
        stack->updateGeometry();
    };
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, apply);
    // The signal reports later changes only, so the present page is handled here.
    apply(stack->currentIndex());
    // Never taller than that page either: room left over stays below it.
    stack->setSizePolicy(stack->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
}

QString demoProjectsFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("demo-projects"));
}

} // namespace PxaGui
