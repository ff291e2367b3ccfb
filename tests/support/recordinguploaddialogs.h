#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "pxl/upload/uploaddialogs.h"

// Records the questions and reports of project uploads and answers them as
// the test chose: a question is accepted when its named button is in
// acceptTexts; the duplicates dialog answers through chooser (cancelled
// without one).
class RecordingUploadDialogs : public Pxl::UploadDialogs
{
public:
    struct Box
    {
        Icon icon;
        QString title;
        QString text;
        QString acceptText; // empty for a report
        bool closeButton = false;
        bool richText = false;
    };

    QList<Box> boxes;
    QSet<QString> acceptTexts;
    std::function<Pxl::XoverDuplicatesChoice(const QVector<Pxl::XoverDuplicatePair> &)> chooser;
    QVector<QVector<Pxl::XoverDuplicatePair>> duplicatesAsked;
    // Runs inside a question or report, as a nested event loop would.
    std::function<void()> whileShown;

    bool confirm(QObject *, Icon icon, const QString &title, const QString &richText,
                 const QString &acceptText) override
    {
        boxes.append({icon, title, richText, acceptText, false, true});
        if (whileShown)
            whileShown();
        return acceptTexts.contains(acceptText);
    }
    void tell(QObject *, Icon icon, const QString &title, const QString &text, bool closeButton,
              bool richText) override
    {
        boxes.append({icon, title, text, QString(), closeButton, richText});
        if (whileShown)
            whileShown();
    }
    Pxl::XoverDuplicatesChoice chooseDuplicates(QObject *, const Pxa::XoverPresetInfoList &,
                                                const QVector<Pxl::XoverDuplicatePair> &duplicates,
                                                const QString &) override
    {
        duplicatesAsked.append(duplicates);
        if (whileShown)
            whileShown();
        return chooser ? chooser(duplicates) : Pxl::XoverDuplicatesChoice();
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Box &box : boxes)
            list.append(box.title);
        return list;
    }
};
