#pragma once

#include <QTextBrowser>

// A text browser for texts that hold names from devices and files: it
// follows no link, opens nothing outside and loads no resource (no image,
// no style sheet, no file), whatever the text refers to.
class InertTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit InertTextBrowser(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
};
