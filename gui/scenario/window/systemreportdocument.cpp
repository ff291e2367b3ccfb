#include "scenario/window/systemreportdocument.h"

#include <QImage>

SystemReportDocument::SystemReportDocument(QObject *parent) : QTextDocument(parent) {}

void SystemReportDocument::addImage(const QUrl &url, const QImage &image)
{
    m_registered.insert(url);
    addResource(QTextDocument::ImageResource, url, image);
}

QVariant SystemReportDocument::loadResource(int type, const QUrl &name)
{
    // What is registered is found before this is asked; nothing else loads.
    Q_UNUSED(type)
    Q_UNUSED(name)
    return QVariant();
}
