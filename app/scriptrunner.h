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

    // Speaker libraries do not exist in this program yet: both report that and
    // finish with 1.
    void buildSpeakerLibraryIndex(const QString &folder);
    void generateDefinitions(const QString &folder);
    // Writes the suffixes of the program's file kinds as a JSON object to
    // standard output and finishes with 0.
    void printFileSuffixes();

    // The JSON text that printFileSuffixes writes.
    static QByteArray fileSuffixesJson();

signals:
    void finished(int exitCode);

private:
    void reportNoSpeakerLibraries(const char *option);

    Pxl::DCRUniversal *m_registry;
};

} // namespace Ovu
