#pragma once

#include <QObject>
#include <QString>

namespace Pxl {
class DCRUniversal;
}

namespace Ovu {

// Runs one command-line script operation and reports its exit code through finished.
class ScriptRunner : public QObject
{
    Q_OBJECT
public:
    explicit ScriptRunner(Pxl::DCRUniversal *registry);

    // Prints the crossover preset-library index ("xov_preset_lib") of the
    // speaker definitions of the folder (the built-in ones for an empty
    // folder) and finishes with 0; an unreadable definition finishes with 1
    // and prints only its reason, on standard error.
    void buildSpeakerLibraryIndex(const QString &folder);
    // Builds a speaker definition (see dsdbuilder.h) and finishes with its
    // code; a failure prints its reason on standard error.
    void generateDefinitions(const QString &folder);
    int printXovIndex(const QString &folder);
    // Writes the suffixes of the program's file kinds as a JSON object to
    // standard output and finishes with 0.
    void printFileSuffixes();

    // The JSON text that printFileSuffixes writes.
    static QByteArray fileSuffixesJson();
    // Writes the reason of a failed script run on standard error, one line.
    static void printFailure(const QString &reason);

signals:
    void finished(int exitCode);

private:
    Pxl::DCRUniversal *m_registry;
};

} // namespace Ovu
