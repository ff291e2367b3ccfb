/*
 * Turns link opening off at construction and answers each resource request with an invalid
 * QVariant.
 */
#include "scenario/editors/inerttextbrowser.h"

InertTextBrowser::InertTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant InertTextBrowser::loadResource(int, const QUrl &)
{
    return QVariant();
}
