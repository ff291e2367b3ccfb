#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// The application style: the style sheet written with named colour variables
// and the scalable length unit "lpx", the report style sheet, the icon sets and
// the drawn number icons. Files come from the embedded resources, or from the
// live styling folder when one is set and holds a file of that name.

using StyleVariables = QList<QPair<QString, QString>>;

// Start-up: keeps the live styling folder (empty for none), reads the variables
// and the style sheet, installs them with a new icon provider, then sets the
// application's scale factor.
void initApplicationStyle(const QString &stylingDirectory);
// The scale factor that start-up sets on a screen of that logical DPI with an
// application font of that point size.
double applicationScaleFactor(double logicalDpi, double pointSize);
// Reads everything again, refreshes the number icons and returns the style sheet.
QString loadApplicationStyle(QWidget *widget = nullptr);

// The file as UTF-8 with the variables and "lpx" lengths expanded; empty when unreadable.
QString readStyleSheet(const QString &name, QWidget *widget = nullptr);
// The variables of a file, longest name first; lines of another form are skipped.
StyleVariables readStyleVariables(const QString &path);
StyleVariables styleVariables();
void setStyleVariables(const StyleVariables &variables);
// How long variables may make a style sheet. A variable's value may name
// shorter variables, which are then expanded in turn: a chain of n variables
// that each name the next one twice would grow a sheet by 2^n.
constexpr int MaxExpandedStyleSheetLength = 1 << 20;
// Replaces the variables (longest name first), then every "<n>lpx" by px(n)
// "px". A variable that would make the text longer than
// MaxExpandedStyleSheetLength is not replaced, nor are the variables after it
// (warning "Style sheet would grow to", the length, "characters through", the
// variable, "; it and the variables after it are left as they are").
void substituteStyleVariables(QString &text, QWidget *widget = nullptr);
