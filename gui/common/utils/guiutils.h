#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QLineEdit;
class QStackedWidget;
class QWidget;
struct LevelMeterInterface;

namespace PxaGui {

// Row size for item views: n average characters × 1.1 wide, 1.5 font heights high.
QSize itemSizeHintForChars(int n);
// A transparent pixmap of the size with the source drawn in its centre.
QPixmap centredPixmap(const QPixmap &source, const QSize &size);

// Evaluates the widget's style-sheet rules again (after a dynamic property changed).
void repolish(QWidget *widget);
void repolishRecursive(QWidget *widget);
// Sets a dynamic property and repolishes, only when its value changes.
bool setBoolStyleProperty(QWidget *widget, const char *name, bool value, bool recursive = false);
void setStringStyleProperty(QWidget *widget, const char *name, const QString &value, bool recursive = false);
// Repolishes the line edit at each edit and each change of its validator.
void enableValidationStyling(QLineEdit *lineEdit);

// The meter colours of the application style (muted or not).
void applyGlobalMeterColours(LevelMeterInterface *meter, bool muted);
// Shows a hidden or minimised window normally, then activates and raises it.
void bringToFront(QWidget *window);
// Whether the widget is hidden on purpose, itself or a widget it lies in
// within its window (a tab page that is not current, a closed window); a
// widget never shown at all (no window yet) is not.
bool isHiddenOnPurpose(const QWidget *widget);

// From now on the stack is as large as the page in front, not as its
// largest page, and grows no taller: a short page is not stretched to a
// taller one's height or to the room its window has.
void sizeStackToCurrentPage(QStackedWidget *stack);

// The folder of the demo projects beside the program ("demo-projects"),
// whether it exists or not.
QString demoProjectsFolder();

// "<ol><li>a</li>…</ol>" and "<ul>…</ul>"; items are inserted as they are.
QString toHtmlNumberedList(const QStringList &items);
QString toHtmlBulletList(const QStringList &items);

} // namespace PxaGui
