/*
 * Checks the application style from its text files to the drawn pixels: variables and scaled
 * lengths are substituted into sheets, sheets set the properties of GlobalStyleParams, and those
 * feed icons, colours and colour maps. initApplicationStyle() installs a style from a folder or,
 * given an empty path, the embedded one; loadApplicationStyle() returns the expanded sheet for a
 * window. The style parameters, the style variables and the scale factor are global, so tests that
 * replace the variables save and restore them, and many end by installing the embedded style
 * again. The last tests show real windows, grab them as images and measure the contrast between
 * the pixels.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QImage>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <qwt_color_map.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/meters/levelmeter.h"
#include "common/prompt/prompter.h"
#include "common/style/applicationiconprovider.h"
#include "common/style/applicationstyle.h"
#include "common/style/numbericons.h"
#include "common/style/stylingfiles.h"
#include "common/styleparams/globalstyleparams.h"
#include "common/styleparams/styleconstants.h"
#include "common/styleparams/styledlistenerobjectstyle.h"
#include "common/utils/guiutils.h"
#include "common/utils/uiscaler.h"
#include "support/contrast.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"

namespace {

// The file is closed when f goes out of scope, so the bytes are complete on disk when the caller
// reads the path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Opened without QIODevice::Text, so line ends are written exactly as given; variableLines()
    // relies on its "\r\n" staying as it is.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Counts the icons it is asked for.
class CountingProvider : public GlobalStyleParams::IconProvider
{
public:
    explicit CountingProvider(int *count)
        : m_count(count)
    {
    }
    QIcon icon(const QString &, bool, const QString &) override
    {
        ++*m_count;
        QPixmap p(4, 4);
        p.fill(Qt::red);
        return QIcon(p);
    }
    QIcon speakerIcon() override { return QIcon(); }
    QIcon numberIcon(int, bool) override
    {
        // Counted although the icon returned is null, so the test also sees whether a null result
        // is cached.
        ++*m_count;
        return QIcon();
    }

private:
    // Points at the counter of the caller, which must outlive the use of this provider; the test
    // installs the embedded style again before its counter goes out of scope.
    int *m_count;
};

// Counts polish calls, to see whether a widget was repolished.
class PolishCounter : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    using QProxyStyle::polish;
    // The base call does the real polishing. Overriding one polish() hides the overloads for
    // palettes and applications, which the using declaration above brings back.
    void polish(QWidget *widget) override
    {
        ++polished;
        QProxyStyle::polish(widget);
    }
    int polished = 0;
};

// The declarations of a style sheet that hold more than one property: a
// missing ";" lets a declaration run on into the next one. Sheets without
// rules are one list of declarations (a widget's own sheet).
QStringList runTogetherDeclarations(QString sheet)
{
    // Comments go first, as their colons, semicolons and braces would be counted as code. The
    // match is non-greedy, so it ends at the nearest end mark and keeps the rules between two
    // comments, and the dot also matches line breaks.
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QStringList bodies;
    if (!sheet.contains(QLatin1Char('{'))) {
        bodies << sheet;
    } else {
        // Captures the text between an opening brace and the next closing one, so the selectors,
        // whose colons mark states such as ":hover", are left out.
        const QRegularExpression rule(QStringLiteral("\\{([^}]*)\\}"));
        for (auto it = rule.globalMatch(sheet); it.hasNext();)
            bodies << it.next().captured(1);
    }
    QStringList found;
    for (const QString &body : qAsConst(bodies)) {
        for (const QString &part : body.split(QLatin1Char(';'))) {
            // Line breaks become single blanks, so a declaration that runs on into the next line
            // is reported as one readable string.
            const QString declaration = part.simplified();
            if (declaration.isEmpty())
                continue;
            // Only colons outside parentheses separate a property from its value: "image:
            // url(:/x.png)" counts one, while "border: 1px solid red border-radius: 3px" counts
            // two.
            int depth = 0;
            int colons = 0;
            for (const QChar c : declaration) {
                if (c == QLatin1Char('('))
                    ++depth;
                else if (c == QLatin1Char(')'))
                    --depth;
                else if (c == QLatin1Char(':') && depth == 0)
                    ++colons;
            }
            // Two or more colons mean a missing semicolon; none means text that is no declaration
            // at all. Both are reported.
            if (colons != 1)
                found << declaration;
        }
    }
    return found;
}

// Renders both icons at the same edge length, each in its own mode and state, and compares the
// pixels. This lets the disabled look of one icon be matched against the normal look of another.
bool sameImage(const QIcon &a, QIcon::Mode ma, QIcon::State sa, const QIcon &b, QIcon::Mode mb, QIcon::State sb,
               int edge)
{
    // Both images get the same pixel format, since QImage compares images of different formats as
    // unequal even when they look alike.
    const QImage x = a.pixmap(edge, ma, sa).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.pixmap(edge, mb, sb).toImage().convertToFormat(QImage::Format_ARGB32);
    // An empty image never counts as a match, so two icons that both failed to load do not pass as
    // equal.
    return !x.isNull() && x == y;
}

using HalcyraTest::contrastRatio;

// Gives the form #rrggbb, without the alpha value; messages that need the alpha print it
// separately.
QString colourText(const QColor &colour)
{
    return colour.name();
}

} // namespace

class TestStyle : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sheetWithoutParameterRuleKeepsDefaults();
    void variableLines_data();
    void variableLines();
    void longestNameIsReplacedFirst();
    void variableChainsAreCapped();
    void scaledLengths_data();
    void scaledLengths();
    void pxRoundsHalfAwayFromZero_data();
    void pxRoundsHalfAwayFromZero();
    void embeddedStyleSetsTheParameters();
    void shippedSheetsEndEveryDeclaration_data();
    void shippedSheetsEndEveryDeclaration();
    void liveFolderOverridesSingleFiles();
    void customIconFolderReplacesTheEmbeddedSet();
    void iconsAreCachedPerKeyAndKind();
    void numberIconsShowTheirNumber();
    void colourCycles();
    void listenerObjectsTakeTheStyle();
    void mappingColourMapFromGradient();
    void boolStylePropertyRepolishesOnlyOnChange();
    void htmlLists_data();
    void htmlLists();
    void bringToFrontRestoresAMinimisedWindow();
    void styledWindowScreenshot();
    void fileDialogToolButtonsShowTheirIcons_data();
    void fileDialogToolButtonsShowTheirIcons();
    void contrastRatioFollowsTheStandard_data();
    void contrastRatioFollowsTheStandard();
    void controlsStandOutFromTheirGround_data();
    void controlsStandOutFromTheirGround();
    void labelTextsStandOutFromTheirGround_data();
    void labelTextsStandOutFromTheirGround();
};

void TestStyle::cleanup()
{
    // Qt Test calls this after every test function and data row, also after a failed one, so a
    // changed factor cannot reach the next test.
    PxaGui::UiScaler::setScaleFactor(1.0);
}

// An empty name means that the line must not define a variable at all. That is different from "@c
// =", which defines @c with an empty value.
void TestStyle::variableLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QByteArray("@a = rgb(1,2,3)") << "@a" << "rgb(1,2,3)";
    // The reader keeps the semicolon as part of the value; shippedSheetsEndEveryDeclaration()
    // checks that the embedded variables have none at their end.
    QTest::newRow("trailing semicolon kept") << QByteArray("@b=rgb(68,68,68);") << "@b" << "rgb(68,68,68);";
    QTest::newRow("empty value") << QByteArray("@c =") << "@c" << "";
    QTest::newRow("blank before @") << QByteArray(" @d = red") << "" << "";
    // A second "=" makes the whole line invalid; it is not split at the first one.
    QTest::newRow("two =") << QByteArray("@e = a = b") << "" << "";
    QTest::newRow("comment") << QByteArray("# @f = red") << "" << "";
    QTest::newRow("no =") << QByteArray("@g red") << "" << "";
}

void TestStyle::variableLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vars.cfg"));
    // Blank lines stand around the tested line and it ends in "\r\n", so the reader has to skip
    // the blanks and keep the carriage return out of the value.
    writeFile(path, "\n" + line + "\r\n\n");
    const StyleVariables vars = readStyleVariables(path);
    if (name.isEmpty()) {
        QVERIFY(vars.isEmpty());
    } else {
        QCOMPARE(vars.size(), 1);
        QCOMPARE(vars.first().first, name);
        QCOMPARE(vars.first().second, value);
    }
}

void TestStyle::longestNameIsReplacedFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vars.cfg"));
    // "@accent" is the beginning of both other names. Replaced first, it would turn
    // "@accentTransparent" into "rgb(88,176,52)Transparent".
    writeFile(path, "@accent = rgb(88,176,52)\n@accentTransparent = rgba(88, 176, 52, 0.6)\n@accentLink = @accent\n");
    const StyleVariables saved = styleVariables();
    setStyleVariables(readStyleVariables(path));
    // "@undefined" has no entry and must stay in the text unchanged.
    QString text = QStringLiteral("a: @accentTransparent; b: @accent; c: @accentLink; d: @undefined;");
    substituteStyleVariables(text);
    // The variables are restored before the comparison, because a failing QCOMPARE returns from
    // the function at once and would leave the test's variables in place for later tests.
    setStyleVariables(saved);
    // A value naming a shorter variable is expanded in turn.
    QCOMPARE(text, QStringLiteral("a: rgba(88, 176, 52, 0.6); b: rgb(88,176,52); c: rgb(88,176,52); d: @undefined;"));
}

void TestStyle::variableChainsAreCapped()
{
    // @x1 = "y y", @x2 = "@x1 @x1" ... @x24 = "@x23 @x23": each variable names
    // the next shorter one twice, so "@x24" would expand to 2^24 times "y".
    QByteArray file;
    for (int n = 1; n <= 24; ++n) {
        // For n = 3 the line reads "@xxx = @xx @xx". As longer names are replaced first, each
        // round leaves only shorter names to expand.
        const QByteArray name = "@" + QByteArray(n, 'x');
        const QByteArray shorter = n == 1 ? QByteArray("y") : "@" + QByteArray(n - 1, 'x');
        file += name + " = " + shorter + " " + shorter + "\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vars.cfg"));
    writeFile(path, file);
    const StyleVariables saved = styleVariables();
    setStyleVariables(readStyleVariables(path));
    QString text = QStringLiteral("a: @") + QString(24, QLatin1Char('x')) + QStringLiteral(";");
    // ignoreMessage() also makes the test fail when the message does not come, so this checks that
    // the stop is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^Style sheet would grow to \\d+ characters through @x+ ; it and the "
                                           "variables after it are left as they are$")));
    substituteStyleVariables(text);
    // The text has to stay within the cap, but it must also have been expanded up to near it. A
    // round roughly doubles the length, so stopping before the round that would exceed the cap
    // leaves about half of it; a quarter is the lower bound with room to spare.
    QVERIFY2(text.size() <= MaxExpandedStyleSheetLength, qPrintable(QString::number(text.size())));
    QVERIFY(text.size() > MaxExpandedStyleSheetLength / 4);

    // A chain that stays within the cap is expanded whole.
    QString small = QStringLiteral("@xxxx");
    substituteStyleVariables(small);
    setStyleVariables(saved);
    // Four rounds give 2^4 = 16 letters with a blank between them. chopped(1) takes off the blank
    // after the last one, which leaves 31 characters.
    QCOMPARE(small, QStringLiteral("y ").repeated(16).chopped(1));
}

void TestStyle::scaledLengths_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("factor 1") << 1.0 << "padding: 4lpx 10lpx;" << "padding: 4px 10px;";
    QTest::newRow("12lpx at 1.25") << 1.25 << "width: 12lpx;" << "width: 15px;";
    // -2 * 1.25 = -2.5 is rounded away from zero to -3, the same way as px() does it.
    QTest::newRow("-2lpx at 1.25") << 1.25 << "margin: -2lpx;" << "margin: -3px;";
    QTest::newRow("px stays") << 1.25 << "width: 12px;" << "width: 12px;";
    // Only the digits directly before "lpx" are scaled: in "1.5lpx" that is the 5, and 5 * 1.25 =
    // 6.25 becomes 6, which gives "1.6px".
    QTest::newRow("whole numbers only") << 1.25 << "a: 1.5lpx;" << "a: 1.6px;";
    QTest::newRow("adjacent lengths") << 2.0 << "1lpx 2lpx 3lpx" << "2px 4px 6px";
    // "1lpx" becomes "10px" and the "lpx" behind it is left alone, as it has no digits of its own
    // in the original text.
    QTest::newRow("replacement is not scanned again") << 10.0 << "1lpxlpx" << "10pxlpx";
    QTest::newRow("no length") << 2.0 << "border: none;" << "border: none;";
    QTest::newRow("length at both ends") << 2.0 << "3lpx;x;-4lpx" << "6px;x;-8px";
    // A sheet that variables made long, with a length in every line.
    QTest::newRow("many lengths") << 2.0 << QStringLiteral("a { padding: 3lpx; }\n").repeated(50000)
                                  << QStringLiteral("a { padding: 6px; }\n").repeated(50000);
}

void TestStyle::scaledLengths()
{
    QFETCH(double, factor);
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    const StyleVariables saved = styleVariables();
    // With no variables defined, the substitution has only the lengths to work on, so the result
    // depends on the factor alone.
    setStyleVariables({});
    PxaGui::UiScaler::setScaleFactor(factor);
    substituteStyleVariables(text);
    setStyleVariables(saved);
    QCOMPARE(text, expanded);
}

void TestStyle::pxRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("scaled");
    QTest::addColumn<QSize>("size");
    // The products are 15, 2.5, -2.5 and 10.5. The halves show the rounding: 2.5 goes to 3, -2.5
    // to -3 and 10.5 to 11.
    QTest::newRow("12 at 1.25") << 1.25 << 12 << 15 << QSize(15, 15);
    QTest::newRow("2 at 1.25") << 1.25 << 2 << 3 << QSize(3, 3);
    QTest::newRow("-2 at 1.25") << 1.25 << -2 << -3 << QSize(-3, -3);
    QTest::newRow("7 at 1.5") << 1.5 << 7 << 11 << QSize(11, 11);
}

void TestStyle::pxRoundsHalfAwayFromZero()
{
    QFETCH(double, factor);
    QFETCH(int, pixels);
    QFETCH(int, scaled);
    QFETCH(QSize, size);
    PxaGui::UiScaler::setScaleFactor(factor);
    QCOMPARE(PxaGui::px(pixels), scaled);
    // pxF() does not round: 2 at 1.25 stays 2.5, where px() gives 3.
    QCOMPARE(PxaGui::UiScaler::pxF(pixels), pixels * factor);
    // size() rounds width and height in the same way as px(), also for negative values.
    QCOMPARE(PxaGui::UiScaler::size(QSize(pixels, pixels)), size);
}

void TestStyle::embeddedStyleSetsTheParameters()
{
    // The empty path selects the embedded style, so live styling must be off afterwards.
    initApplicationStyle(QString());
    QVERIFY(!isLiveStylingEnabled());
    const GlobalStyleParams *p = GlobalStyleParams::instance();
    // Values of the embedded sheet's GlobalStyleParams rule.
    QCOMPARE(p->linkFontColor(), QColor(107, 193, 72));
    // Links in rich texts are drawn in it, readable on the dark background.
    QCOMPARE(QGuiApplication::palette().color(QPalette::Link), QColor(107, 193, 72));
    QCOMPARE(QGuiApplication::palette().color(QPalette::LinkVisited), QColor(107, 193, 72));
    QCOMPARE(p->meterLevelMid(), QColor(88, 176, 52));
    QCOMPARE(p->delayAlignColourIrrelevant(), QColor(68, 68, 68));
    QCOMPARE(p->meterLevelColourSection(), 0.7);
    QCOMPARE(p->defaultCornerRadius(), 2);
    QVERIFY(!p->speakerIcon().isNull());
    // The scenario's objects take their group icon and colours from the style.
    const Pxl::ListenerObjectStyle &objects = Pxl::ListenerObjectStyle::instance();
    // initApplicationStyle() has to leave the styled version in place for the scenario's objects,
    // not the built-in default.
    QVERIFY(dynamic_cast<const StyledListenerObjectStyle *>(&objects));
    QVERIFY(sameImage(objects.groupIcon(), QIcon::Normal, QIcon::Off,
                      QIcon(QStringLiteral("://resources/mono/col-ffffff/objgroup32.png")), QIcon::Normal, QIcon::Off,
                      24));
    const StyleVariables vars = styleVariables();
    // The number belongs to the embedded variable file and changes when a variable is added or
    // removed there.
    QCOMPARE(vars.size(), 31);
    QCOMPARE(vars.first().first, QStringLiteral("@notSoDarkGrayTransparent"));

    const QString sheet = loadApplicationStyle();
    // Neither a variable name nor a number followed by "lpx" may be left, since Qt's style sheet
    // parser understands neither of them.
    QVERIFY(!sheet.contains(QLatin1Char('@')));
    QVERIFY(!sheet.contains(QRegularExpression(QStringLiteral("\\dlpx"))));
    QVERIFY(sheet.contains(QStringLiteral("background-color: rgb(29,29,29);")));
    QCOMPARE(PxaGui::StyleConstants::instance()->numberIcons.size(), 99);
    QCOMPARE(PxaGui::StyleConstants::instance()->weakTextColour, QColor::fromHsv(37, 5, 70));
    // The embedded icons: a white and a grey variant.
    const QIcon add = GlobalStyleParams::instance()->icon(QStringLiteral("add"), true);
    QVERIFY(!add.pixmap(24, QIcon::Normal).isNull());
    // The disabled mode has to show the file from the grey set, not a version of the white icon
    // greyed out by Qt.
    QVERIFY(sameImage(add, QIcon::Disabled, QIcon::Off,
                      QIcon(QStringLiteral("://resources/mono/col-b3b5b6/add.png")), QIcon::Normal, QIcon::Off, 24));
}

// Every declaration of the shipped style sheets ends with its ";", and no
// colour variable carries one in its value (a variable that did would hide a
// missing one where it is used, and break where it is used inside a value).
void TestStyle::shippedSheetsEndEveryDeclaration_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("style.qss") << QStringLiteral(":/style.qss");
    QTest::newRow("report.css") << QStringLiteral(":/report.css");
    const QStringList windowStyles = QDir(QStringLiteral(":/windowstyles")).entryList(QDir::Files);
    // A missing or empty folder would add no rows and the test would pass without looking at a
    // window style; the lower bound prevents that.
    QVERIFY(windowStyles.size() >= 8);
    for (const QString &name : windowStyles)
        QTest::newRow(qPrintable(name)) << QStringLiteral(":/windowstyles/") + name;
}

void TestStyle::shippedSheetsEndEveryDeclaration()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QStringList runTogether = runTogetherDeclarations(QString::fromUtf8(file.readAll()));
    QVERIFY2(runTogether.isEmpty(), qPrintable(runTogether.join(QLatin1Char('\n'))));
    QStringList endsWithSemicolon;
    // A semicolon at the end of a variable's value would end the declaration that uses it, so the
    // check of the sheets would depend on the value in use.
    for (const auto &variable : readStyleVariables(QStringLiteral(":/style-variables.cfg"))) {
        if (variable.second.trimmed().endsWith(QLatin1Char(';')))
            endsWithSemicolon << variable.first;
    }
    QVERIFY2(endsWithSemicolon.isEmpty(), qPrintable(endsWithSemicolon.join(QStringLiteral(", "))));
    // The checker sees what it is there for.
    QCOMPARE(runTogetherDeclarations(QStringLiteral("QPushButton { border: 1px solid red\n border-radius: 3px; }")),
             QStringList{QStringLiteral("border: 1px solid red border-radius: 3px")});
    // The colons of the resource path and of the gradient's x1 and y1 stand inside parentheses, so
    // each of the two declarations counts one colon and nothing is reported.
    QCOMPARE(runTogetherDeclarations(QStringLiteral("a { image: url(:/x.png); b: qlineargradient(x1:0, y1:0) }")),
             QStringList());
}

void TestStyle::sheetWithoutParameterRuleKeepsDefaults()
{
    // The sheet has no GlobalStyleParams rule, so the values checked below are the defaults of the
    // class and not those of an earlier style.
    GlobalStyleParams::setStyle(QStringLiteral("QLabel { color: red; }"), QString(), new ApplicationIconProvider);
    const GlobalStyleParams *p = GlobalStyleParams::instance();
    // The number of style properties; it has to follow when a property is added or removed.
    QCOMPARE(GlobalStyleParams::propertyNames().size(), 37);
    QCOMPARE(p->linkFontColor(), QColor(Qt::blue));
    QCOMPARE(p->meterLevelMuteMid(), QColor(100, 100, 100));
    QCOMPARE(p->meterLevelColourSection(), 0.67);
    QCOMPARE(p->octaveCycleBaseColour(), QColor::fromHsv(330, 160, 190));
    QCOMPARE(p->eqTableIconSize(), 20);
    QCOMPARE(p->mappingColourMap(), QBrush(Qt::white, Qt::SolidPattern));
    QCOMPARE(p->blockItemBackgroundBrush(), QBrush(Qt::black, Qt::SolidPattern));
    // Each listed name must be a real property: property() returns an invalid value for an unknown
    // name.
    for (const QString &name : GlobalStyleParams::propertyNames())
        QVERIFY2(p->property(name.toLatin1()).isValid(), qPrintable(name));
}

void TestStyle::liveFolderOverridesSingleFiles()
{
    QTemporaryDir dir;
    // Only this one file exists in the folder. It uses "@accent" without defining it, so the
    // variables have to come from the embedded file.
    writeFile(dir.filePath(QStringLiteral("style.qss")),
              "GlobalStyleParams { qproperty-linkFontColor: @accent; qproperty-eqTableIconSize: 8lpx; }");
    initApplicationStyle(dir.path());
    QVERIFY(isLiveStylingEnabled());
    QVERIFY(!hasCustomIcons());
    QCOMPARE(stylingFilePath(QStringLiteral("style.qss")), dir.filePath(QStringLiteral("style.qss")));
    // The choice is made file by file: style.qss comes from the folder, while the variable file
    // that is missing there falls back to the embedded one.
    QCOMPARE(stylingFilePath(QStringLiteral("style-variables.cfg")), QStringLiteral(":/style-variables.cfg"));
    // The embedded variables expand the live sheet.
    QCOMPARE(GlobalStyleParams::instance()->linkFontColor(), QColor(88, 176, 52));
    // The palette's link colour follows the live sheet too; the embedded sheet would give rgb(107,
    // 193, 72).
    QCOMPARE(QGuiApplication::palette().color(QPalette::Link), QColor(88, 176, 52));
    QTest::ignoreMessage(QtDebugMsg, "Default icons will be used");
    loadApplicationStyle();
    // Goes back to the embedded style before the temporary folder is deleted, so nothing later
    // looks for files in it.
    initApplicationStyle(QString());
}

void TestStyle::customIconFolderReplacesTheEmbeddedSet()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("icons/table")));
    // Normal and disabled table icons are read from two folders. This one stays empty, so the
    // disabled file of "add" is missing on purpose.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("icons/table-disabled")));
    QPixmap green(16, 16);
    green.fill(Qt::green);
    QVERIFY(green.save(dir.filePath(QStringLiteral("icons/table/add.png"))));
    initApplicationStyle(dir.path());
    QVERIFY(hasCustomIcons());
    ApplicationIconProvider provider;
    const QString missing = dir.filePath(QStringLiteral("icons/table-disabled/add.png"));
    // The expected warning names the full path of the missing file, which shows that the custom
    // folder was searched for it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Failed to read pixmap from \"%1\"").arg(missing)));
    const QIcon icon = provider.icon(QStringLiteral("add"), true, QString());
    // A pixel from the middle of the 16 by 16 icon, which was filled with green.
    QCOMPARE(icon.pixmap(16, QIcon::Normal).toImage().pixelColor(8, 8), QColor(Qt::green));
    // No fall-back to the embedded set for the missing disabled file.
    QCOMPARE(icon.availableSizes(QIcon::Disabled, QIcon::Off), QList<QSize>());
    initApplicationStyle(QString());
}

void TestStyle::iconsAreCachedPerKeyAndKind()
{
    int asked = 0;
    GlobalStyleParams::setStyle(QString(), QString(), new CountingProvider(&asked));
    GlobalStyleParams *p = GlobalStyleParams::instance();
    // The same name is asked for as a plain icon and as a table icon. These are two cache entries,
    // so the provider is called twice.
    p->icon(QStringLiteral("cache-probe"), false);
    p->icon(QStringLiteral("cache-probe"), true);
    QCOMPARE(asked, 2);
    // An exact repeat must come from the cache and leave the count at 2.
    p->icon(QStringLiteral("cache-probe"), true);
    QCOMPARE(asked, 2);
    // The third argument belongs to the key as well, so "on" needs a call of its own.
    p->icon(QStringLiteral("cache-probe"), true, QStringLiteral("on"));
    QCOMPARE(asked, 3);
    p->numberIcon(1234, false);
    p->numberIcon(1234, false);
    p->numberIcon(1234, true);
    // Number icons are kept by number and highlight: the repeated (1234, false) adds nothing, so
    // two calls come on top of the three before. The provider returns null icons here, and those
    // are cached like any other.
    QCOMPARE(asked, 5);
    initApplicationStyle(QString());
}

void TestStyle::numberIconsShowTheirNumber()
{
    initApplicationStyle(QString());
    loadApplicationStyle();
    ApplicationIconProvider provider;
    const int edge = PxaGui::px(GlobalStyleParams::instance()->eqTableIconSize());
    // Position 0 shows 1: checked green, unchecked grey.
    const QIcon first = provider.numberIcon(0, false);
    // The checked state looks like the normal number icon and the unchecked state like its
    // disabled look, so one icon serves a checkable button.
    QVERIFY(sameImage(first, QIcon::Normal, QIcon::On, makeNumberIcon(1), QIcon::Normal, QIcon::Off, edge));
    QVERIFY(sameImage(first, QIcon::Normal, QIcon::Off, makeNumberIcon(1), QIcon::Disabled, QIcon::Off, edge));
    // A check in the other direction: the number must make a visible difference, or the
    // comparisons above would pass for any number.
    QVERIFY(!sameImage(first, QIcon::Normal, QIcon::On, makeNumberIcon(2), QIcon::Normal, QIcon::Off, edge));
    // Highlighted icons show the number itself.
    QVERIFY(sameImage(provider.numberIcon(1, true), QIcon::Normal, QIcon::Off, makeHighlightedNumberIcon(1),
                      QIcon::Normal, QIcon::Off, 24));
    // Positions run from 0 to 98 for the numbers 1 to 99. Position 99 and negative ones give a
    // null icon.
    QVERIFY(provider.numberIcon(99, false).isNull());
    QVERIFY(provider.numberIcon(-1, false).isNull());
}

void TestStyle::colourCycles()
{
    GlobalStyleParams::setStyle(QStringLiteral("GlobalStyleParams { qproperty-colourCycleBaseColour: yellow; "
                                               "qproperty-colourCycleHueDistance: 97.5; }"),
                                QString(), new ApplicationIconProvider);
    const GlobalStyleParams *p = GlobalStyleParams::instance();
    // Yellow has hue 60, so the steps of 97.5 degrees start from there.
    const int base = QColor(Qt::yellow).hsvHue();
    QCOMPARE(p->colourCycleColour(0).hsvHue(), base);
    // Four steps are 4 * 97.5 = 390 degrees, one full turn and 30 more, so the hue is 90.
    QCOMPARE(p->colourCycleColour(4).hsvHue(), (base + 30) % 360);
    // One step gives 60 + 97.5 = 157.5 and the fraction is dropped, so the expected hue is 157.
    QCOMPARE(p->colourCycleColour(1).hsvHue(), (base + 97) % 360);
    // The base hue 330 is the default here. One step of 45 degrees gives 375, which wraps round to
    // 15.
    QCOMPARE(p->octaveCycleColour(1, false), QColor::fromHsv(15, 160, 190));
    // The second argument keeps hue and saturation and raises the value by 30, from 190 to 220.
    QCOMPARE(p->octaveCycleColour(0, true), QColor::fromHsv(330, 160, 220));
    // A weighted sum of the channels: 30 + 120 + 5.5 = 155.5.
    QCOMPARE(brightness(QColor(100, 200, 50)), 0.3f * 100 + 0.6f * 200 + 0.11f * 50);
    // A dimmed pen drops from width 0.5 to 0, which Qt draws as one pixel at any zoom, and its
    // alpha falls from 1 to 0.8. The tolerance allows for alpha being stored as an integer.
    const QPen dimmed = dimmedPen(QPen(QColor(0, 0, 0, 255), 0.5));
    QCOMPARE(dimmed.widthF(), 0.0);
    QVERIFY(qAbs(dimmed.color().alphaF() - 0.8) < 0.01);
    initApplicationStyle(QString());
}

void TestStyle::listenerObjectsTakeTheStyle()
{
    GlobalStyleParams::setStyle(QStringLiteral("GlobalStyleParams { qproperty-colourCycleBaseColour: rgb(230, 200, 60); "
                                               "qproperty-colourCycleHueDistance: 40; "
                                               "qproperty-listenerObjectBorder: #102030; "
                                               "qproperty-listenerObjectBorderActive: #405060; }"),
                                QString(), new ApplicationIconProvider);
    // From here on the scenario's objects get their colours through GlobalStyleParams, so the
    // values of the sheet above must come out of the interface.
    Pxl::ListenerObjectStyle::install(std::make_shared<const StyledListenerObjectStyle>());
    const Pxl::ListenerObjectStyle &style = Pxl::ListenerObjectStyle::instance();
    QCOMPARE(style.border(), QColor(0x10, 0x20, 0x30));
    QCOMPARE(style.borderActive(), QColor(0x40, 0x50, 0x60));
    for (int i : {0, 1, 5})
        QCOMPARE(style.colourCycleColour(i), GlobalStyleParams::instance()->colourCycleColour(i));
    // A null pointer brings back the built-in style with its light grey border. It is fetched anew
    // through instance(), because the reference taken above belongs to the style just replaced.
    Pxl::ListenerObjectStyle::install(nullptr);
    QCOMPARE(Pxl::ListenerObjectStyle::instance().border(), QColor(Qt::lightGray));
    initApplicationStyle(QString());
}

void TestStyle::mappingColourMapFromGradient()
{
    GlobalStyleParams::setStyle(
        QStringLiteral("GlobalStyleParams { qproperty-mappingColourMap: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                       "stop:0 #000010, stop:0.2 #000020, stop:0.5 #000030, stop:0.8 #000040, stop:1 #000050); }"),
        QString(), new ApplicationIconProvider);
    // The caller owns the returned map, so it is held in a unique_ptr.
    std::unique_ptr<QwtLinearColorMap> map(GlobalStyleParams::instance()->createMappingColourMap());
    QCOMPARE(map->color1(), QColor(0, 0, 0x10));
    QCOMPARE(map->color2(), QColor(0, 0, 0x50));
    // Qwt keeps its own end stop beside the one added at 1.
    QVector<double> stops = map->colorStops();
    // std::unique() removes neighbours that are equal: 0, 0.2, 0.5, 0.8, 1, 1 becomes the five
    // stops of the gradient.
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    const QVector<double> expected{0.0, 0.2, 0.5, 0.8, 1.0};
    QCOMPARE(stops.size(), expected.size());
    // Compared with a tolerance, as the positions come from parsed text and pass through the
    // gradient.
    for (int i = 0; i < stops.size(); ++i)
        QVERIFY2(qAbs(stops.at(i) - expected.at(i)) < 1e-6, qPrintable(QString::number(stops.at(i))));
    // The value 0.5 in the interval from 0 to 1 lies exactly on the middle stop, so its colour is
    // expected without any blending.
    QCOMPARE(map->color(QwtInterval(0, 1), 0.5), QColor(0, 0, 0x30).rgb());

    GlobalStyleParams::setStyle(QStringLiteral("GlobalStyleParams { qproperty-mappingColourMap: white; }"), QString(),
                                new ApplicationIconProvider);
    // A plain colour is no gradient. The method then warns and must still return a map, not a null
    // pointer.
    QTest::ignoreMessage(QtWarningMsg, "qproperty-mappingColourMap doesn't define a gradient - using default map");
    map.reset(GlobalStyleParams::instance()->createMappingColourMap());
    QVERIFY(map);
    initApplicationStyle(QString());
}

void TestStyle::boolStylePropertyRepolishesOnlyOnChange()
{
    // QWidget::setStyle() does not take ownership, so the style lives on the stack and is declared
    // before the widget to outlive it.
    PolishCounter counter(QStringLiteral("fusion"));
    PolishCounter *style = &counter;
    QWidget widget;
    widget.setStyle(style);
    // Setting the style polishes the widget already, so the count starts again from here.
    style->polished = 0;
    // A property that was never set counts as false. Setting it to false is no change and must not
    // cost a repolish.
    PxaGui::setBoolStyleProperty(&widget, "isAlert", false);
    QCOMPARE(style->polished, 0);
    PxaGui::setBoolStyleProperty(&widget, "isAlert", true);
    QCOMPARE(style->polished, 1);
    PxaGui::setBoolStyleProperty(&widget, "isAlert", true);
    QCOMPARE(style->polished, 1);
    QCOMPARE(widget.property("isAlert").toBool(), true);
    PxaGui::setStringStyleProperty(&widget, "blockPos", QStringLiteral("left"));
    PxaGui::setStringStyleProperty(&widget, "blockPos", QStringLiteral("left"));
    // The first string value adds one repolish to the one from the bool property; setting the same
    // string again adds none.
    QCOMPARE(style->polished, 2);
}

void TestStyle::htmlLists_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("numbered");
    QTest::addColumn<QString>("bullets");
    QTest::newRow("empty") << QStringList() << "<ol></ol>" << "<ul></ul>";
    // The items are put into the list as they are, markup included, so a caller who wants plain
    // text has to escape it first.
    QTest::newRow("two, unescaped") << QStringList({"a", "<b>b</b>"}) << "<ol><li>a</li><li><b>b</b></li></ol>"
                                    << "<ul><li>a</li><li><b>b</b></li></ul>";
}

void TestStyle::htmlLists()
{
    QFETCH(QStringList, items);
    QFETCH(QString, numbered);
    QFETCH(QString, bullets);
    QCOMPARE(PxaGui::toHtmlNumberedList(items), numbered);
    QCOMPARE(PxaGui::toHtmlBulletList(items), bullets);
    QCOMPARE(PxaGui::itemSizeHintForChars(0).width(), 0);
}

void TestStyle::bringToFrontRestoresAMinimisedWindow()
{
    QWidget window;
    window.showMinimized();
    QVERIFY(window.isMinimized());
    // Clears the minimised state and shows the window; raising it alone would leave it minimised.
    PxaGui::bringToFront(&window);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    SAVE_SCREENSHOT(&window, QStringLiteral("brought-to-front"));
    QWidget hidden;
    // A window that was never shown has to become visible as well.
    PxaGui::bringToFront(&hidden);
    QVERIFY(hidden.isVisible());
}

void TestStyle::styledWindowScreenshot()
{
    initApplicationStyle(QString());
    QWidget window;
    window.setStyleSheet(loadApplicationStyle(&window));
    auto *layout = new QVBoxLayout(&window);
    auto *heading = new QLabel(QStringLiteral("Heading"), &window);
    // The sheet selects labels and buttons by this property. It is set before the window is shown,
    // because a property selector is evaluated when the widget is polished and a later change
    // would need a repolish.
    heading->setProperty("ver4_style", QStringLiteral("heading"));
    layout->addWidget(heading);
    auto *secondary = new QLabel(QStringLiteral("Secondary text"), &window);
    secondary->setProperty("ver4_style", QStringLiteral("secondary"));
    layout->addWidget(secondary);
    layout->addWidget(new QLineEdit(QStringLiteral("An input"), &window));
    auto *accent = new QPushButton(QStringLiteral("Accept"), &window);
    accent->setProperty("ver4_style", QStringLiteral("accent"));
    layout->addWidget(accent);
    auto *destructive = new QPushButton(QStringLiteral("Erase"), &window);
    destructive->setProperty("ver4_style", QStringLiteral("destructive"));
    layout->addWidget(destructive);
    auto *icons = new QHBoxLayout;
    for (const char *name : {"add", "remove", "refresh", "lock", "warning"}) {
        auto *b = new QPushButton(&window);
        b->setIcon(GlobalStyleParams::instance()->icon(QString::fromLatin1(name)));
        icons->addWidget(b);
    }
    auto *mute = new QPushButton(&window);
    mute->setCheckable(true);
    // Checked, so that the picture shows the checked look of the speaker icon.
    mute->setChecked(true);
    mute->setIcon(GlobalStyleParams::instance()->speakerIcon());
    icons->addWidget(mute);
    auto *badge = new QLabel(&window);
    badge->setPixmap(PxaGui::StyleConstants::instance()->numberIcons.at(6).pixmap(24));
    icons->addWidget(badge);
    auto *meter = new LevelMeter(&window);
    PxaGui::applyGlobalMeterColours(meter, false);
    meter->setLevel(0.8);
    icons->addWidget(meter);
    layout->addLayout(icons);
    window.resize(320, 280);
    window.show();
    // The window has to be exposed before it is grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("style-sample"));
}

void TestStyle::fileDialogToolButtonsShowTheirIcons_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
}

// A file dialog opened over a window with the program's style (as the
// windows open theirs through the prompter) draws the icons of its tool
// buttons (back, forward, parent folder, new folder, list and detail view)
// at a readable size: each button's drawing differs from its background in
// an area at least 10 px wide and high.
void TestStyle::fileDialogToolButtonsShowTheirIcons()
{
    QFETCH(double, factor);
    const double savedFactor = PxaGui::UiScaler::scaleFactor();
    // The factor is set before the style is loaded, since the lengths are turned into pixels while
    // the sheet is expanded; a later change would not reach the finished sheet.
    PxaGui::UiScaler::setScaleFactor(factor);
    initApplicationStyle(QString());
    QWidget window;
    window.setStyleSheet(loadApplicationStyle(&window));
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList findings;
    int buttons = 0;
    int polls = 0;
    QTimer poll;
    poll.setInterval(50);
    // openFileName() below blocks in the dialog's own event loop, so the dialog can only be
    // examined from a timer that runs inside that loop. The locals captured by reference stay
    // alive because the function does not go on until the dialog is closed.
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // 200 polls at 50 ms are about ten seconds. After that, whatever modal widget is open gets
        // closed, so the call below returns and the test fails with a message instead of hanging.
        if (++polls > 200) {
            findings << QStringLiteral("no file dialog came up");
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            poll.stop();
            return;
        }
        // Another poll follows until the dialog is really on screen; before that its buttons have
        // no final size.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the work starts, so that events handled further down cannot run this
        // block a second time.
        poll.stop();
        for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
            // Hidden buttons and those without an icon draw nothing that could be measured.
            if (!button->isVisible() || button->icon().isNull())
                continue;
            ++buttons;
            const QImage image = button->grab().toImage();
            // The background is taken three pixels from the left edge at half height, inside the
            // button's frame and beside the centred icon.
            const QColor background = image.pixelColor(3, image.height() / 2);
            // The bounds start inside out, so the first differing pixel sets all four. If none is
            // found, the width and height below come out negative and count as too small.
            int left = image.width(), right = -1, top = image.height(), bottom = -1;
            // Two pixels on each side are left out, so the button's frame does not count as part
            // of its icon.
            for (int y = 2; y < image.height() - 2; ++y) {
                for (int x = 2; x < image.width() - 2; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The differences of the three channels are added up. Small ones, as from soft
                    // edges or a slight gradient, stay at or below 60 and are not taken for the
                    // icon.
                    if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                            + std::abs(c.blue() - background.blue())
                        > 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            if (right - left + 1 < 10 || bottom - top + 1 < 10)
                findings << QStringLiteral("%1 (%2 x %3 px) draws its icon in %4 x %5 px")
                                .arg(button->objectName())
                                .arg(button->width())
                                .arg(button->height())
                                .arg(std::max(0, right - left + 1))
                                .arg(std::max(0, bottom - top + 1));
        }
        // Lets the dialog settle before the picture is taken, so the picture shows its finished
        // state.
        settleForScreenshot(dialog);
        SAVE_SCREENSHOT(dialog, QStringLiteral("style_file_dialog_%1").arg(qRound(factor * 100)));
        // Ends the dialog's event loop, which lets openFileName() return.
        dialog->reject();
    });
    poll.start();
    QTemporaryDir folder;
    // Gives the dialog one entry to list.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Scenarios")));
    PxaGui::WidgetPrompter prompter;
    // Does not return before the timer function has closed the dialog, so findings and buttons are
    // complete after this line.
    prompter.openFileName(&window, QStringLiteral("Open"), folder.path(), QStringLiteral("All files (*)"), nullptr);
    // Restored before the checks, as a failing one leaves the function at once.
    PxaGui::UiScaler::setScaleFactor(savedFactor);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QStringLiteral("; "))));
    // Without a lower bound the test would pass when no button was measured at all, for example
    // with a dialog that has no tool buttons of its own.
    QVERIFY(buttons >= 4);
}

// The ratio against published values: the extremes, the grey that just
// misses 4.5:1 on white and the one that just meets it.
void TestStyle::contrastRatioFollowsTheStandard_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // White has luminance 1 and black 0, and 0.05 is added to each: 1.05 / 0.05 = 21, the largest
    // ratio there is. Equal colours give 1, the smallest.
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("same colour") << QColor(0x1d, 0x1d, 0x1d) << QColor(0x1d, 0x1d, 0x1d) << 1.0;
    QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    // Pure red has luminance 0.2126, so the ratio is 1.05 / 0.2626, which is close to 4.00.
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.00;
}

void TestStyle::contrastRatioFollowsTheStandard()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // Published to two decimals.
    QVERIFY2(std::abs(contrastRatio(a, b) - ratio) < 0.006, qPrintable(QString::number(contrastRatio(a, b))));
    // The lighter colour is divided by the darker one whichever comes first, so callers need not
    // order the two.
    QCOMPARE(contrastRatio(b, a), contrastRatio(a, b));
}

// What the application style draws stands out from what lies around it: the
// frame of a check box (unchecked, and with the keyboard focus), of a push
// button (plain, accent and destructive) and a line edit with the keyboard
// focus (against its face and the window) and of the current cell of a
// table with the keyboard focus by 3:1 at least, as controls must, and
// a selected row's alert text by 4.5:1, as text must. The colours are read
// from the drawn pixels, at a scale where a frame is one pixel wide.
void TestStyle::controlsStandOutFromTheirGround_data()
{
    // The text in this column chooses the branch in the test, partly by its beginning "focused"
    // and its ending "radio button". A new row must fit one of those branches.
    QTest::addColumn<QString>("control");
    QTest::addColumn<double>("minimum");
    QTest::newRow("unchecked check box") << QStringLiteral("check box") << 3.0;
    QTest::newRow("check box with the focus") << QStringLiteral("focused check box") << 3.0;
    QTest::newRow("push button with the focus") << QStringLiteral("focused button") << 3.0;
    QTest::newRow("accent button with the focus") << QStringLiteral("focused accent button") << 3.0;
    QTest::newRow("destructive button with the focus") << QStringLiteral("focused destructive button") << 3.0;
    QTest::newRow("line edit with the focus") << QStringLiteral("focused line edit") << 3.0;
    QTest::newRow("unchecked radio button") << QStringLiteral("radio button") << 3.0;
    QTest::newRow("radio button with the focus") << QStringLiteral("focused radio button") << 3.0;
    QTest::newRow("tab with the focus") << QStringLiteral("focused tab") << 3.0;
    QTest::newRow("current cell of a table with the focus") << QStringLiteral("focused cell") << 3.0;
    QTest::newRow("alert text of a selected row") << QStringLiteral("selected alert") << 4.5;
}

void TestStyle::controlsStandOutFromTheirGround()
{
    QFETCH(QString, control);
    QFETCH(double, minimum);
    PxaGui::UiScaler::setScaleFactor(1.0);
    initApplicationStyle(QString());
    QWidget window;
    window.setStyleSheet(loadApplicationStyle(&window));
    // This pair is judged from the two style colours alone, so no controls are built and the
    // function returns early.
    if (control == QLatin1String("selected alert")) {
        const GlobalStyleParams *params = GlobalStyleParams::instance();
        const double ratio = contrastRatio(params->alertFontColor(), params->alertSelectedBackground());
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                  .arg(colourText(params->alertFontColor()),
                                                       colourText(params->alertSelectedBackground()))
                                                  .arg(ratio, 0, 'f', 2)));
        return;
    }
    auto *layout = new QHBoxLayout(&window);
    auto *box = new QCheckBox(QStringLiteral("Show inactive"), &window);
    auto *button = new QPushButton(QStringLiteral("Configure"), &window);
    // The buttons that stand out: "Do it!" and "Erase".
    auto *accent = new QPushButton(QStringLiteral("Do it!"), &window);
    accent->setProperty("ver4_style", QStringLiteral("accent"));
    auto *destructive = new QPushButton(QStringLiteral("Erase"), &window);
    destructive->setProperty("ver4_style", QStringLiteral("destructive"));
    auto *edit = new QLineEdit(&window);
    auto *radio = new QRadioButton(QStringLiteral("Amplifier"), &window);
    auto *tabs = new QTabBar(&window);
    tabs->addTab(QStringLiteral("Devices"));
    tabs->addTab(QStringLiteral("Custom Controllers"));
    tabs->setFocusPolicy(Qt::StrongFocus);
    // A table of empty cells: the current one shows only its frame.
    QStandardItemModel cells(3, 3);
    auto *table = new QTableView(&window);
    table->setModel(&cells);
    layout->addWidget(box);
    layout->addWidget(button);
    layout->addWidget(accent);
    layout->addWidget(destructive);
    layout->addWidget(edit);
    layout->addWidget(radio);
    layout->addWidget(tabs);
    layout->addWidget(table);
    window.resize(1200, 160);
    // Which control the row focuses and measures at its left edge.
    QWidget *focused = button;
    if (control == QLatin1String("focused accent button"))
        focused = accent;
    else if (control == QLatin1String("focused destructive button"))
        focused = destructive;
    else if (control == QLatin1String("focused line edit"))
        focused = edit;
    else if (control.endsWith(QLatin1String("radio button")))
        focused = radio;
    else if (control == QLatin1String("focused tab"))
        focused = tabs;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Only a widget in the active window holds the keyboard focus, so the window has to be active
    // before setFocus() can show its effect.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The tab bar as it looks without the focus, to find what the focus
    // changes.
    QImage unfocused;
    if (control == QLatin1String("focused tab")) {
        // The focus goes to the line edit first, so the tab bar is grabbed without it in the same
        // window and layout. The two images can then be compared pixel by pixel.
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        unfocused = window.grab().toImage();
    }
    if (control == QLatin1String("focused check box")) {
        box->setFocus(Qt::TabFocusReason);
    } else if (control == QLatin1String("focused cell")) {
        // Tabbed to, and moved to the middle cell with the arrows.
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(cells.index(0, 0));
        // From cell (0, 0) one step down and one to the right lead to (1, 1). The keys go through
        // the view's own navigation, as for a user, and the middle cell has neighbours on all
        // sides.
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Right);
        QCOMPARE(table->currentIndex(), cells.index(1, 1));
    } else {
        focused->setFocus(Qt::TabFocusReason);
    }
    // Lets the focus change be handled and painted before the picture is taken.
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    SAVE_SCREENSHOT(&window, QStringLiteral("style-contrast-") + QString(control).replace(QLatin1Char(' '), QLatin1Char('-')));
    QColor frame;
    QList<QColor> grounds;
    // The order of the branches matters: "focused radio button" and "focused tab" also begin with
    // "focused", so they are handled before the general focus branch.
    if (control.endsWith(QLatin1String("radio button"))) {
        // The ring is round: its most distinct pixel on the way from the
        // indicator's left edge to its middle, against the middle.
        QStyleOptionButton option;
        option.initFrom(radio);
        // The style tells where the indicator lies within the widget, so the position follows the
        // sheet and is not written down here.
        const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        const QPoint middle = radio->mapTo(&window, indicator.center());
        const QColor inside = image.pixelColor(middle);
        // Starts with the ground itself, a ratio of 1, so a ring that is not drawn ends in a
        // failure.
        frame = inside;
        for (QPoint p = radio->mapTo(&window, QPoint(indicator.left(), indicator.center().y())); p.x() < middle.x();
             p.rx()++) {
            if (contrastRatio(image.pixelColor(p), inside) > contrastRatio(frame, inside))
                frame = image.pixelColor(p);
        }
        grounds << inside;
    } else if (control == QLatin1String("focused tab")) {
        QVERIFY(tabs->hasFocus());
        // What the focus changes in the current tab: the pixel that
        // differs most from the same pixel without the focus.
        const QRect tab(tabs->mapTo(&window, tabs->tabRect(tabs->currentIndex()).topLeft()),
                        tabs->tabRect(tabs->currentIndex()).size());
        // The pair frame and before starts with one and the same colour, a ratio of 1. If the
        // focus changes nothing in the tab, it stays there and the row fails against 3.
        QColor before = image.pixelColor(tab.topLeft());
        frame = before;
        for (int y = tab.top(); y <= tab.bottom(); ++y) {
            for (int x = tab.left(); x <= tab.right(); ++x) {
                // Each pixel is compared with the same position in the unfocused image; the pair
                // with the highest contrast is kept, so a thin line or frame is found wherever the
                // style draws it.
                if (contrastRatio(image.pixelColor(x, y), unfocused.pixelColor(x, y)) > contrastRatio(frame, before)) {
                    frame = image.pixelColor(x, y);
                    before = unfocused.pixelColor(x, y);
                }
            }
        }
        grounds << before;
    } else if (control.startsWith(QLatin1String("focused")) && control != QLatin1String("focused check box")
        && control != QLatin1String("focused cell")) {
        QVERIFY(focused->hasFocus());
        // The middle of the left edge, the face inside it and the window
        // beside it.
        const QPoint edge = focused->mapTo(&window, QPoint(0, focused->height() / 2));
        frame = image.pixelColor(edge);
        // Three pixels inward lies the face, one pixel outward the window. Both become grounds, so
        // the frame has to stand out on either side.
        grounds << image.pixelColor(edge + QPoint(3, 0)) << image.pixelColor(edge - QPoint(1, 0));
    } else if (control == QLatin1String("focused cell")) {
        QVERIFY(table->hasFocus());
        // The middle of the cell's left edge and the cell inside it.
        const QRect cell = table->visualRect(table->currentIndex());
        // visualRect() is given in the coordinates of the viewport, which is offset from the table
        // by headers and frame, so the point is mapped from the viewport.
        const QPoint edge = table->viewport()->mapTo(&window, QPoint(cell.left(), cell.center().y()));
        frame = image.pixelColor(edge);
        // Four pixels into the cell; the cells are empty, so no text can lie there.
        grounds << image.pixelColor(edge + QPoint(4, 0));
    } else {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // The left edge of the indicator at half height, where the frame of the box runs straight
        // down.
        const QPoint edge = box->mapTo(&window, QPoint(indicator.left(), indicator.center().y()));
        frame = image.pixelColor(edge);
        // The unchecked box shows the ground inside its frame.
        grounds << image.pixelColor(box->mapTo(&window, indicator.center()));
    }
    // The frame has to reach the minimum against each ground; the message names both colours and
    // the ratio measured.
    for (const QColor &ground : grounds) {
        const double ratio = contrastRatio(frame, ground);
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                                  .arg(colourText(frame), colourText(ground))
                                                  .arg(ratio, 0, 'f', 2)));
    }
}

// Each kind of label the application style draws shows its text by 4.5:1 at
// least against the window behind it (a text colour with alpha is blended
// over that ground first, as it is drawn). A disabled label is exempt.
void TestStyle::labelTextsStandOutFromTheirGround_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    // An empty property name stands for a label without any marking, so the default text colour is
    // checked too.
    QTest::newRow("plain") << QByteArray() << QVariant();
    for (const char *kind : {"secondary", "hinted", "meterlabel", "heading"})
        QTest::newRow(kind) << QByteArray("ver4_style") << QVariant(QString::fromLatin1(kind));
    QTest::newRow("alert") << QByteArray("isAlert") << QVariant(true);
    QTest::newRow("warning") << QByteArray("isWarning") << QVariant(true);
}

void TestStyle::labelTextsStandOutFromTheirGround()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    PxaGui::UiScaler::setScaleFactor(1.0);
    initApplicationStyle(QString());
    QWidget window;
    window.setStyleSheet(loadApplicationStyle(&window));
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("48 kHz, 2 x 16 V"), &window);
    // Set before the window is shown, so that the sheet's property selectors match when the label
    // is polished.
    if (!property.isEmpty())
        label->setProperty(property.constData(), value);
    layout->addWidget(label);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SAVE_SCREENSHOT(&window, QStringLiteral("style-contrast-label-") + QString::fromLatin1(QTest::currentDataTag()));
    // The ground is taken from the window's palette, not from a pixel, as antialiased text leaves
    // no clean colour to pick.
    const QColor ground = window.palette().color(QPalette::Window);
    // The blending below assumes an opaque ground; with alpha in it the result would depend on
    // what lies behind the window.
    QCOMPARE(ground.alpha(), 255);
    // Read after the window is shown, when the style sheet has been applied and its text colour
    // stands in the label's palette.
    const QColor text = label->palette().color(QPalette::WindowText);
    const double alpha = text.alphaF();
    // Ordinary alpha blending, channel by channel. White at alpha 0.6 over a grey of 29 gives 255
    // * 0.6 + 29 * 0.4 = 164.6, so a grey of about 165 is compared and not full white.
    const QColor drawn = QColor::fromRgbF(text.redF() * alpha + ground.redF() * (1 - alpha),
                                          text.greenF() * alpha + ground.greenF() * (1 - alpha),
                                          text.blueF() * alpha + ground.blueF() * (1 - alpha));
    const double ratio = contrastRatio(drawn, ground);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 (%2 at alpha %3) on %4: %5:1")
                                          .arg(colourText(drawn), colourText(text))
                                          .arg(alpha, 0, 'f', 2)
                                          .arg(colourText(ground))
                                          .arg(ratio, 0, 'f', 2)));
}

HALCYRA_WIDGET_TEST_MAIN(TestStyle)
#include "tst_style.moc"
