#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QWidget>

#include <memory>

#include "common/prompt/prompter.h"

// Records every box instead of showing it and answers with the button that the
// test chose (the box's default button when the test chose none). Installed for
// the lifetime of the guard; the previous prompter comes back afterwards.
class RecordingPrompter : public PxaGui::Prompter
{
public:
    struct Box
    {
        QPointer<QWidget> parent;
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString acceptText; // the push button of confirm(), empty for message()
        QMap<QMessageBox::StandardButton, QString> buttonTexts; // of messageWithButtonTexts()
        Qt::TextFormat format = Qt::PlainText;
        QString details; // of messageWithDetails()

        // The text as the box shows it: a rich text's markup rendered away.
        QString shownText() const
        {
            if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
                return text;
            QTextDocument document;
            document.setHtml(text);
            return document.toPlainText();
        }
    };

    QList<Box> boxes;

    // The boxes as one line each, for a failure message.
    QString describeBoxes() const
    {
        QStringList lines;
        for (const Box &box : boxes)
            lines.append(box.title + QStringLiteral(": ") + box.shownText());
        return lines.join(QLatin1Char('\n'));
    }

    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // Answers of the next boxes, in turn, before answer applies.
    QList<QMessageBox::StandardButton> answers;
    // The colour dialogs asked (their title) and the colour they answer (invalid: cancelled).
    QStringList colourDialogs;
    QColor colourAnswer;
    QColor colourOffered;
    // The file dialogs asked, and the path and filter entry they answer: an
    // empty path cancels; an empty filter answer selects the first entry.
    struct FileDialog
    {
        QPointer<QWidget> parent;
        bool save;
        QString caption;
        QString directory;
        QString filter;
    };
    QList<FileDialog> fileDialogs;
    QString fileAnswer;
    QString filterAnswer;

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat format = Qt::PlainText) override
    {
        boxes.append({parent, icon, title, text, buttons, QString(), {}, format, QString()});
        return nextAnswer(defaultButton);
    }

    QMessageBox::StandardButton messageWithButtonTexts(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                       const QString &text, QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton,
                                                       const QMap<QMessageBox::StandardButton, QString> &buttonTexts,
                                                       Qt::TextFormat format = Qt::PlainText) override
    {
        boxes.append({parent, icon, title, text, buttons, QString(), buttonTexts, format, QString()});
        return nextAnswer(defaultButton);
    }

    QMessageBox::StandardButton messageWithDetails(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, const QString &details,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) override
    {
        boxes.append({parent, icon, title, text, buttons, QString(), {}, Qt::PlainText, details});
        return nextAnswer(defaultButton);
    }

    // Ok stands for the accept button.
    bool confirm(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 const QString &acceptText, Qt::TextFormat format = Qt::PlainText) override
    {
        boxes.append({parent, icon, title, text, QMessageBox::Cancel, acceptText, {}, format, QString()});
        return nextAnswer(QMessageBox::NoButton) == QMessageBox::Ok;
    }

    QColor pickColour(QWidget *, const QColor &initial, const QString &title) override
    {
        colourDialogs.append(title);
        colourOffered = initial;
        return colourAnswer;
    }

    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                         QString *selectedFilter) override
    {
        return answerFileDialog({parent, true, caption, directory, filter}, selectedFilter);
    }

    QString openFileName(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                         QString *selectedFilter) override
    {
        return answerFileDialog({parent, false, caption, directory, filter}, selectedFilter);
    }

private:
    QMessageBox::StandardButton nextAnswer(QMessageBox::StandardButton defaultButton)
    {
        if (!answers.isEmpty())
            return answers.takeFirst();
        return answer != QMessageBox::NoButton ? answer : defaultButton;
    }

    QString answerFileDialog(const FileDialog &dialog, QString *selectedFilter)
    {
        fileDialogs.append(dialog);
        if (selectedFilter)
            *selectedFilter = filterAnswer.isEmpty() ? dialog.filter.section(QStringLiteral(";;"), 0, 0)
                                                     : filterAnswer;
        return fileAnswer;
    }
};

// Installs a RecordingPrompter and restores the previous prompter when it ends.
class RecordingPrompterGuard
{
public:
    RecordingPrompterGuard()
    {
        auto prompter = std::make_unique<RecordingPrompter>();
        m_prompter = prompter.get();
        m_previous = PxaGui::Prompter::install(std::move(prompter));
    }
    ~RecordingPrompterGuard() { PxaGui::Prompter::install(std::move(m_previous)); }
    RecordingPrompterGuard(const RecordingPrompterGuard &) = delete;
    RecordingPrompterGuard &operator=(const RecordingPrompterGuard &) = delete;

    RecordingPrompter *operator->() const { return m_prompter; }
    RecordingPrompter &prompter() const { return *m_prompter; }

private:
    RecordingPrompter *m_prompter;
    std::unique_ptr<PxaGui::Prompter> m_previous;
};
