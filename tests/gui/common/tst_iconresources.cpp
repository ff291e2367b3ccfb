// Every pixmap the program asks for is embedded: the icon names passed to the
// style's icon lookup (in both colours of the mono set), the resource paths of
// pixmaps, cursors and other embedded files named in the code, and the images
// the style sheets name. The names are read from the sources, so that an icon
// added to a window without its files fails here instead of showing a blank
// button.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest/QtTest>

#include "support/widgettestmain.h"

namespace IconResourcesTest {

struct Literal
{
    QString text;
    QString callee; // the innermost call it is an argument of, wrappers skipped
    QString file;
};

QString sourceRoot()
{
    return qEnvironmentVariable("HALCYRA_SOURCE_DIR");
}

QStringList filesUnder(const QString &folder, const QStringList &patterns)
{
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The code with its comments blanked out, string literals kept.
QString withoutComments(const QString &code)
{
    static const QRegularExpression tokens(QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*'|//[^\\n]*|/\\*.*?\\*/"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString out = code;
    QRegularExpressionMatchIterator it = tokens.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured().startsWith(QLatin1Char('/'))) {
            for (int i = m.capturedStart(); i < m.capturedEnd(); ++i) {
                if (out[i] != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            }
        }
    }
    return out;
}

// The name of the call whose argument list holds position at, looking past
// the string wrappers; empty outside any call of the statement.
QString calleeAt(const QString &code, int at)
{
    static const QStringList wrappers{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                                      QStringLiteral("fromLatin1"), QStringLiteral("fromUtf8"),
                                      QStringLiteral("QString")};
    int depth = 0;
    for (int i = at - 1; i >= 0; --i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return QString();
        if (c == QLatin1Char(')')) {
            ++depth;
        } else if (c == QLatin1Char('(')) {
            if (depth > 0) {
                --depth;
                continue;
            }
            int end = i;
            while (end > 0 && code.at(end - 1).isSpace())
                --end;
            int begin = end;
            while (begin > 0 && (code.at(begin - 1).isLetterOrNumber() || code.at(begin - 1) == QLatin1Char('_')))
                --begin;
            const QString name = code.mid(begin, end - begin);
            if (!wrappers.contains(name))
                return name;
        }
    }
    return QString();
}

QList<Literal> literalsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString code = withoutComments(QString::fromUtf8(file.readAll()));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    QList<Literal> result;
    QRegularExpressionMatchIterator it = literal.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result.append({m.captured(1), calleeAt(code, m.capturedStart()), QDir(sourceRoot()).relativeFilePath(path)});
    }
    return result;
}

// The functions of the sources that take an icon name: a text parameter
// called icon or ...IconName ("topControlButton(..., const QString &icon, ...)").
QSet<QString> iconTakingFunctions(const QStringList &sources)
{
    static const QRegularExpression function(
        QStringLiteral("(\\w+)\\s*\\(([^;{}()]*(?:QString|char)\\s*\\*?\\s*&?\\s*\\w*[iI]con(?:Name)?\\s*[,)=][^;{}]*)"));
    QSet<QString> names;
    for (const QString &path : sources) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QRegularExpressionMatchIterator it = function.globalMatch(withoutComments(QString::fromUtf8(file.readAll())));
        while (it.hasNext())
            names.insert(it.next().captured(1));
    }
    return names;
}

// An icon name of the style: an argument of an icon or pixmap call or of a
// function that takes an icon name, or a name of the "...32" family wherever
// it stands (tables of actions). Constants ("kIcon") are no calls.
bool isIconName(const Literal &l, const QSet<QString> &iconTaking)
{
    static const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9_-]{2,}$"));
    static const QRegularExpression family(QStringLiteral("^[a-z][a-z0-9_-]*32$"));
    static const QRegularExpression iconCall(QStringLiteral("^(?!k[A-Z]).*(icon|pixmap)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!name.match(l.text).hasMatch())
        return false;
    return family.match(l.text).hasMatch() || iconCall.match(l.callee).hasMatch() || iconTaking.contains(l.callee);
}

bool isResourcePath(const QString &text)
{
    return text.startsWith(QLatin1String(":/")) && !text.contains(QLatin1Char('%'))
        && !QFileInfo(text).suffix().isEmpty();
}

bool loads(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (QImageReader::supportedImageFormats().contains(suffix.toLatin1()))
        return !QPixmap(path).isNull();
    return QFile::exists(path);
}

} // namespace IconResourcesTest

using namespace IconResourcesTest;

class TestIconResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo(sourceRoot()).isDir(), "HALCYRA_SOURCE_DIR names no folder"); }

    // Each name the code asks the style for has its normal and its disabled
    // file; each resource path the code names, in the libraries as in the
    // windows, can be read.
    void everyNamedPixmapIsEmbedded()
    {
        QStringList missing;
        QSet<QString> names;
        int paths = 0;
        QStringList sources;
        for (const QString &folder : {QStringLiteral("lib"), QStringLiteral("gui"), QStringLiteral("app")})
            sources << filesUnder(QDir(sourceRoot()).filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        QVERIFY(!sources.isEmpty());
        const QSet<QString> iconTaking = iconTakingFunctions(sources);
        for (const QString &source : qAsConst(sources)) {
            for (const Literal &l : literalsOf(source)) {
                if (isResourcePath(l.text)) {
                    ++paths;
                    if (!loads(l.text))
                        missing << QStringLiteral("%1 (%2)").arg(l.text, l.file);
                } else if (isIconName(l, iconTaking) && !names.contains(l.text)) {
                    names.insert(l.text);
                    for (const QString &colour : {QStringLiteral("ffffff"), QStringLiteral("b3b5b6")}) {
                        const QString path = QStringLiteral(":/resources/mono/col-%1/%2.png").arg(colour, l.text);
                        if (QPixmap(path).isNull())
                            missing << QStringLiteral("icon \"%1\": %2 (%3)").arg(l.text, path, l.file);
                    }
                }
            }
        }
        // The scan found what it looks for: the set holds the top view's
        // buttons and the report action.
        for (const char *known : {"zoom_in", "arrowplus", "notecheck32", "gear32"})
            QVERIFY2(names.contains(QLatin1String(known)), known);
        // The paths the libraries name are among them (the scenario devices' icons).
        bool libraryPath = false;
        for (const QString &source : qAsConst(sources)) {
            if (source.contains(QLatin1String("/lib/pxl/scenario/loudspeakersystemobject.cpp")))
                libraryPath = true;
        }
        QVERIFY(libraryPath);
        QVERIFY(paths > 0);
        for (const QString &line : qAsConst(missing))
            qWarning().noquote() << "Missing:" << line;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 pixmaps missing").arg(missing.size())));
    }

    // Images a style sheet names (url(...)) are embedded.
    void everyStyleSheetImageIsEmbedded()
    {
        static const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?([^\"')\\s]+)[\"']?\\s*\\)"));
        QStringList missing;
        const QStringList sheets = filesUnder(QDir(sourceRoot()).filePath(QStringLiteral("resources")),
                                              {QStringLiteral("*.qss"), QStringLiteral("*.css")});
        QVERIFY(!sheets.isEmpty());
        for (const QString &sheet : sheets) {
            QFile file(sheet);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QRegularExpressionMatchIterator it = url.globalMatch(QString::fromUtf8(file.readAll()));
            while (it.hasNext()) {
                const QString path = it.next().captured(1);
                if (!path.startsWith(QLatin1Char(':')) || !loads(path))
                    missing << QStringLiteral("%1 (%2)").arg(path, QFileInfo(sheet).fileName());
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

HALCYRA_WIDGET_TEST_MAIN(TestIconResources)
#include "tst_iconresources.moc"
