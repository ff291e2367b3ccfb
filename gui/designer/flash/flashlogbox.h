#pragma once

#include <QDialog>

class PresetManager;
class QPlainTextEdit;
class QPushButton;

// The log window of one flash run: shows what the flash tool writes while it
// writes the project into a DSP module's SPI flash. Its button cancels the run
// while it lasts and closes the window once it has ended; the window has no
// close button of its own.
class FlashLogBox : public QDialog
{
    Q_OBJECT
public:
    FlashLogBox(PresetManager *presetManager, int hardwareVersion, QWidget *parent = nullptr);

    QPlainTextEdit *logView() const { return m_log; }
    QPushButton *button() const { return m_button; }

    // The HTML note of a run's end: -1 failed, 0 success, else the code in
    // hexadecimal, right-aligned in eight characters.
    static QString endNoteHtml(int exitCode);

    // Starts the flash run, then runs the window modally.
    int exec() override;
    // Starts the flash run and shows the window without waiting (for callers
    // that run their own event loop, and tests).
    void start();

signals:
    void cancelRequested();

public slots:
    void appendToLog(const QString &text);
    void allowClosing(int exitCode);

private:
    PresetManager *m_presetManager;
    int m_hardwareVersion;
    QPlainTextEdit *m_log;
    QPushButton *m_button;
};
