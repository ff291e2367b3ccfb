/*
 * Runs one flash of the project through the preset manager and shows its output in a dialog. The
 * constructor connects the manager's signals before start or exec launches the run, so early
 * output is not lost. Text is added to the log until the manager reports the end with an exit
 * code; allowClosing then writes a closing note and turns the Cancel button into Close.
 */
#include "designer/flash/flashlogbox.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "pxl/core/logcategories.h"
#include "pxl/designer/presetmanager.h"

FlashLogBox::FlashLogBox(PresetManager *presetManager, int hardwareVersion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_presetManager(presetManager),
      m_hardwareVersion(hardwareVersion),
      m_log(new QPlainTextEdit(this)),
      m_button(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("FlashLogBox"));
    setWindowTitle(tr("Flashing Device ..."));
    m_log->setObjectName(QStringLiteral("flashLog"));
    m_log->setReadOnly(true);
    m_log->setMinimumSize(470, 250);
    m_button->setObjectName(QStringLiteral("flashButton"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_log);
    layout->addWidget(m_button);

    connect(m_button, &QPushButton::clicked, this, &FlashLogBox::cancelRequested);
    connect(presetManager, &PresetManager::logOutputAvailable, this, &FlashLogBox::appendToLog);
    connect(presetManager, &PresetManager::flashProjectFinished, this, &FlashLogBox::allowClosing);
    connect(this, &FlashLogBox::cancelRequested, presetManager, &PresetManager::cancelFlash);
}

void FlashLogBox::start()
{
    show();
    m_presetManager->flashProject(m_hardwareVersion);
}

int FlashLogBox::exec()
{
    // The run has to start first, because QDialog::exec returns only once the window is closed.
    m_presetManager->flashProject(m_hardwareVersion);
    return QDialog::exec();
}

void FlashLogBox::appendToLog(const QString &text)
{
    // textCursor returns a copy, moved to the end so that a click or selection in the log cannot
    // divert the text. insertText adds no paragraph, so output arriving in pieces joins up.
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_log->setTextCursor(cursor);
}

QString FlashLogBox::endNoteHtml(int exitCode)
{
    if (exitCode == -1)
        return tr("<b>Failed to flash device.");
    // The code is padded to eight characters: 26 appears as six spaces and "1a".
    if (exitCode != 0)
        return tr("<b>Flash exited with error code %1.</b><br/><p>NOTE: This dialogue is used for flashing DSP modules "
                  "<i>without built-in USB connector</i>. To upload a project onto a device <i>with built-in USB "
                  "connector</i>, please use the option <b>Upload Designer Project</b> in the Device Menu inside the "
                  "%2 Manager window.</p>")
            .arg(exitCode, 8, 16, QLatin1Char(' '))
            .arg(QCoreApplication::applicationName().toHtmlEscaped());
    return tr("<b>Flash finished successfully.</b>");
}

void FlashLogBox::allowClosing(int exitCode)
{
    // The cast makes -1 appear as ffffffff.
    qCInfo(Pxl::lcDesigner).noquote() << "Flash finished:" << QString::number(uint(exitCode), 16);
    m_log->appendHtml(endNoteHtml(exitCode));
    // Drops the cancel connection first; otherwise a click on Close would also request a cancel.
    m_button->disconnect();
    connect(m_button, &QPushButton::clicked, this, &QDialog::close);
    m_button->setText(tr("Close"));
}
