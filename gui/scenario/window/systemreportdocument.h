#pragma once

#include <QSet>
#include <QTextDocument>
#include <QUrl>

// The text document of the system report. It shows only the images that the
// report registers itself (addImage): every other resource an HTML text
// names, be it a file, a network address, a Qt resource or a style sheet,
// loads nothing.
class SystemReportDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit SystemReportDocument(QObject *parent = nullptr);

    // Registers the image under the URL as the document's image resource.
    void addImage(const QUrl &url, const QImage &image);
    bool isRegistered(const QUrl &url) const { return m_registered.contains(url); }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QSet<QUrl> m_registered;
};
