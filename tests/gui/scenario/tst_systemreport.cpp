// The system report of the scenario tool, generated through its File menu
// with the prompter answering the dialog, and read back by poppler's own
// programs: its text (pdftotext), its images (pdfimages) and its page size
// and title (pdfinfo). Outside texts print literally; only the registered
// diagrams load; a failed write keeps an existing report.

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/window/systemreport.h"
#include "scenario/window/systemreportdocument.h"
#include "scenario/window/zorsystemwindow.h"
#include "support/screenroom.h"
#include "support/autosplayrig.h"
#include "support/filesystemfaults.h"
#include "support/recordingprompter.h"
#include "support/screenshots.h"
#include "support/widgettestmain.h"
#include "systemwindowrig.h"

namespace {

// What a poppler program prints for the file; empty when it fails.
QString popplerOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/") + program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << "failed:" << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report's text as laid out, line by line with runs of blanks made one;
// empty lines and the page numbers that printing adds left out. (A table
// row always has more than its number on its line.)
QStringList reportLines(const QString &pdf)
{
    static const QRegularExpression pageNumber(QStringLiteral("^\\d+$"));
    QStringList lines;
    const QString text = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The fonts join "fi" into one glyph, which comes back as its ligature.
        const QString simple = line.simplified().replace(QChar(0xFB01), QLatin1String("fi"));
        if (!simple.isEmpty() && !pageNumber.match(simple).hasMatch())
            lines << simple;
    }
    return lines;
}

// The images of the PDF as pdfimages lists them (the two header lines off).
int reportImages(const QString &pdf)
{
    const QStringList lines = popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int images = 0;
    for (const QString &line : lines.mid(2))
        images += line.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image") ? 1 : 0;
    return images;
}

// The height of each word of the PDF as pdftotext -bbox gives it (its font
// size in points), by the word's text; the first occurrence counts.
QMap<QString, double> reportWordHeights(const QString &pdf)
{
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QMap<QString, double> heights;
    const QString html = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QRegularExpressionMatchIterator it = word.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!heights.contains(m.captured(5)))
            heights.insert(m.captured(5), m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return heights;
}

// The placed size in inches of each image of the PDF, from its pixels and
// resolutions as pdfimages -list gives them.
QVector<QSizeF> reportImageInches(const QString &pdf)
{
    const QStringList lines = popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVector<QSizeF> sizes;
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        if (columns.size() > 13 && columns.at(2) == QLatin1String("image"))
            sizes.append(QSizeF(columns.at(3).toDouble() / columns.at(12).toDouble(),
                                columns.at(4).toDouble() / columns.at(13).toDouble()));
    }
    return sizes;
}

// Rows of a system of the rigging library: device, system and components
// (type, mount angle, gain, filter setting).
struct ReportComponent
{
    QString type;
    double angle = 0.0;
    double gain = 0.0;
    int filter = 0;
};

QStringList reportSystemRows(int id, const QString &name, const QString &type, const QString &setup,
                             const QVector<ReportComponent> &components, double gain = 0.0)
{
    QStringList rows{QStringLiteral("INSERT INTO device VALUES (%1, 1, '%2', NULL);").arg(id).arg(name),
                     QStringLiteral("INSERT INTO device_loudspeaker_system (device_id, system_type, pos_x, pos_y, "
                                    "pos_z, dir_phi, gain, is_manual_pinpoint, pinpoint, cluster_setup) "
                                    "VALUES (%1, '%2', %3, 0, 8, 0, %4, 1, 1, %5);")
                         .arg(id)
                         .arg(type)
                         .arg(id)
                         .arg(gain)
                         .arg(setup.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(setup))};
    for (int i = 0; i < components.size(); ++i)
        rows << QStringLiteral("INSERT INTO line_array_component VALUES (%1, %2, '%3', %4, %5, %6);")
                    .arg(id * 10 + i)
                    .arg(id)
                    .arg(components[i].type)
                    .arg(components[i].angle)
                    .arg(components[i].gain)
                    .arg(components[i].filter);
    return rows;
}

// The systems of the report, in model order: a line array "Left" (frame, top
// and two mids), the cluster "Cluster" on setup S2 (box, frame, box), the
// single speaker "Single" and the line array "Hidden" whose frame is hidden
// in parts lists. Names, manufacturer and a filter setting hold markup.
QStringList reportScenarioRows(HalcyraTest::AutoSplayRig &rig)
{
    HalcyraTest::RiggingSpeakerLibrary &library = rig.library();
    library.addPart(QStringLiteral("HX.frame"), QStringLiteral(R"({"name": "Hidden frame", "weight": 12,
        "cabinet": "cab.json", "next_pivot": [0, 0, 0.1], "is_turned_on_ground": true,
        "is_hidden_in_parts_list": true, "connections": [{"to": "RG.mid", "allowed_angles": [0]}]})"));
    library.systems[QStringLiteral("RG")].manufacturer = QStringLiteral("Kelvorn <b>Audio</b>");
    Pxl::ScenarioSpeakerLibrary::SystemInfo hidden = library.systems.value(QStringLiteral("RG"));
    hidden.systemId = QStringLiteral("HX");
    hidden.name = QString();
    hidden.manufacturer = QString();
    hidden.availableFrameIds = QStringList{QStringLiteral("HX.frame")};
    library.systems.insert(hidden.systemId, hidden);
    library.systems[QStringLiteral("SG")].name = QStringLiteral("Single & Co");
    library.filterSettings.insert(QStringLiteral("RG.top"), {QStringLiteral("Long <throw>"), QStringLiteral("Short")});
    library.filterSettings.insert(QStringLiteral("SG.box"), {QStringLiteral("Wide"), QStringLiteral("Narrow")});
    library.filterSettings.insert(QStringLiteral("CL.box"), {QStringLiteral("Near")});

    QStringList rows;
    rows << reportSystemRows(5, QStringLiteral("Left"), QStringLiteral("RG"), QString(),
                             {{"RG.frame", 0, 0, 0}, {"RG.top", 2, -1.5, 0}, {"RG.mid", 0, 0, 0}, {"RG.mid", 5, 0, 0}},
                             -3.25);
    rows << reportSystemRows(6, QStringLiteral("Cluster"), QStringLiteral("CL"), QStringLiteral("S2"),
                             {{"CL.box", 0, 1, 0}, {"RG.frame", 0, 0, 0}, {"CL.box", 0, 0, 0}});
    rows << reportSystemRows(7, QStringLiteral("Single"), QStringLiteral("SG"), QString(), {{"SG.box", 0, 0, 1}});
    rows << reportSystemRows(8, QStringLiteral("Hidden <i>"), QStringLiteral("HX"), QString(),
                             {{"HX.frame", 0, 0, 0}, {"RG.mid", 0, 0, 0}});
    return rows;
}

// The lines from the first one equal to from up to the first one equal to
// to (not included; to the end when empty or absent).
QStringList reportSection(const QStringList &lines, const QString &from, const QString &to)
{
    const int start = lines.indexOf(from);
    if (start < 0)
        return {};
    const int end = to.isEmpty() ? -1 : lines.indexOf(to, start + 1);
    return lines.mid(start + 1, end < 0 ? -1 : end - start - 1);
}

// The first word of each line that starts a property row.
QStringList reportProperties(const QStringList &section)
{
    static const QStringList names{"Manufacturer", "System Type", "Pinpoint", "Weight", "Gain Setting",
                                   "Filter Setting"};
    QStringList found;
    for (const QString &line : section) {
        for (const QString &name : names) {
            if (line.startsWith(name + QLatin1Char(' ')))
                found << name;
        }
    }
    return found;
}

} // namespace

class TestSystemReport : public QObject
{
    Q_OBJECT
    // Windows size themselves to a desktop's screen, not the offscreen one.
    HalcyraTest::ScreenRoomGuard m_screenRoom;

private slots:
    void initTestCase()
    {
        m_registry = SystemWindowRig::setUp(QStringLiteral("TestSystemReport"), false);
    }
    void init() { QSettings().clear(); }

    // The title and description, the product list in the order of the
    // geometry ids with summed quantities and without the hidden frame, and
    // a section per system with its diagram and its rows; A4, with the
    // document title of the program and the scenario.
    void reportHoldsTheScenario()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(reportScenarioRows(rig)));
        rig.manager()->scenario()->setValue(QStringLiteral("name"), QStringLiteral("Main Hall"));
        rig.manager()->scenario()->setValue(QStringLiteral("description"), QStringLiteral("Line one\nLine <two>"));
        QTemporaryDir dir;
        RecordingPrompterGuard prompter;
        ScenarioWindowServices services;
        services.scenario = rig.manager();
        ZorSystemWindow window(services);
        QAction *report = window.findChild<QAction *>(QStringLiteral("generateReportAction"));
        QVERIFY(report && report->isEnabled() && report->isVisible());

        prompter->fileAnswer = dir.filePath(QStringLiteral("report"));
        report->trigger();
        QVERIFY2(prompter->boxes.isEmpty(), qPrintable(prompter->describeBoxes()));
        const RecordingPrompter::FileDialog dialog = prompter->fileDialogs.last();
        QCOMPARE(dialog.parent.data(), static_cast<QWidget *>(&window));
        QCOMPARE(dialog.caption, QStringLiteral("Generate Report"));
        QCOMPARE(dialog.directory,
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absoluteFilePath(QStringLiteral("Main Hall.pdf")));
        QCOMPARE(dialog.filter, QStringLiteral("PDF - Portable Document Format (*.pdf)"));
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(QSettings().value(QStringLiteral("systemReportPath")).toString(), dir.path());

        const QString info = popplerOutput(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Kelvorn TestSystemReport Report - Main Hall\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Kelvorn TestSystemReport\n"))),
                 qPrintable(info));
        QCOMPARE(reportImages(pdf), 4);

        const QStringList lines = reportLines(pdf);
        QVERIFY2(lines.size() > 10, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.mid(0, 3), (QStringList{"Main Hall", "Line one", "Line <two>"}));
        // Ids CL.box < RG.mid < RG.top < SG.box, not the names' order; then
        // the frames, RG.frame counted twice and HX.frame left out.
        QCOMPARE(reportSection(lines, QStringLiteral("Product List"), QStringLiteral("Left")),
                 (QStringList{"Component Type Category Quantity", "Cluster box Speaker 2", "Mid Speaker 3",
                              "Top Speaker 1", "Single box Speaker 1", "Frame Frame 2"}));

        // Whole rows, each on its line.
        const QLocale locale;
        const auto number = [&locale](double value, int decimals) { return locale.toString(value, 'f', decimals); };
        const QStringList left = reportSection(lines, QStringLiteral("Left"), QStringLiteral("Cluster"));
        QCOMPARE(reportProperties(left), (QStringList{"Manufacturer", "System Type", "Pinpoint", "Weight", "Gain Setting"}));
        for (const QString &row : {QStringLiteral("Manufacturer Kelvorn <b>Audio</b>"), QStringLiteral("System Type Rig"),
                                   QStringLiteral("Pinpoint 2"), QStringLiteral("Weight %1 kg").arg(number(100.0, 2)),
                                   QStringLiteral("Gain Setting %1 dB").arg(number(-3.25, 1)),
                                   QStringLiteral("1 Frame Frame %1° - -").arg(number(0.0, 1)),
                                   QStringLiteral("3 Mid Speaker %1° %1 dB").arg(number(0.0, 1)),
                                   QStringLiteral("4 Mid Speaker %1° %2 dB").arg(number(5.0, 1), number(0.0, 1))})
            QVERIFY2(left.contains(row), qPrintable(row));
        QVERIFY(left.contains(QStringLiteral("2 Top Speaker %1° Long <throw> %2 dB").arg(number(2.0, 1), number(-1.5, 1))));
        QVERIFY(left.contains(QStringLiteral("# Component Type Category Mount Angle Filter Setting Gain Setting")));
        // Each diagram says what its height refers to: the line's side view
        // the floor, the others' oblique views none.
        // (The PDF's text may join "fl" into one glyph.)
        QVERIFY2(left.join(QLatin1Char('|')).replace(QChar(0xFB02), QStringLiteral("fl"))
                     .split(QLatin1Char('|'))
                     .contains(QStringLiteral("Side view: z is the height above the floor.")),
                 qPrintable(left.join(QLatin1Char('|'))));

        const QStringList cluster = reportSection(lines, QStringLiteral("Cluster"), QStringLiteral("Single"));
        QCOMPARE(reportProperties(cluster), (QStringList{"Manufacturer", "System Type", "Weight", "Gain Setting"}));
        for (const QString &row : {QStringLiteral("Manufacturer -- unknown --"), QStringLiteral("Weight %1 kg").arg(number(36.0, 2)),
                                   QStringLiteral("# Component Type Filter Setting Gain"),
                                   QStringLiteral("1 Cluster box Near %1 dB").arg(number(1.0, 1)),
                                   QStringLiteral("2 Frame %1 dB").arg(number(0.0, 1)),
                                   QStringLiteral("3 Cluster box Near %1 dB").arg(number(0.0, 1))})
            QVERIFY2(cluster.contains(row), qPrintable(row));
        QVERIFY2(cluster.contains(QStringLiteral("Oblique view, without a height scale.")),
                 qPrintable(cluster.join(QLatin1Char('|'))));

        const QStringList single = reportSection(lines, QStringLiteral("Single"), QStringLiteral("Hidden <i>"));
        QCOMPARE(reportProperties(single),
                 (QStringList{"Manufacturer", "System Type", "Weight", "Gain Setting", "Filter Setting"}));
        QVERIFY(single.contains(QStringLiteral("System Type Single & Co")));
        QVERIFY(single.contains(QStringLiteral("Filter Setting Narrow")));
        QVERIFY(single.filter(QRegularExpression(QStringLiteral("^# "))).isEmpty());

        const QStringList hidden = reportSection(lines, QStringLiteral("Hidden <i>"), QString());
        QCOMPARE(reportProperties(hidden), (QStringList{"Manufacturer", "System Type", "Pinpoint", "Weight", "Gain Setting"}));
        QVERIFY(hidden.contains(QStringLiteral("System Type -- unknown --")));
        QVERIFY(hidden.contains(QStringLiteral("Weight %1 kg").arg(number(37.0, 2))));
        QVERIFY(hidden.contains(QStringLiteral("1 Hidden frame Frame %1° - -").arg(number(0.0, 1))));

        // The next report is proposed in that folder.
        prompter->fileAnswer.clear();
        report->trigger();
        QCOMPARE(prompter->fileDialogs.last().directory, dir.filePath(QStringLiteral("Main Hall.pdf")));
    }

    // Printed on A4 the report reads: its body text at 8 pt at least, its
    // titles larger, each rigging diagram within the page's width and at
    // most half its height, beside its tables.
    void reportReadsOnA4()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(reportScenarioRows(rig)));
        rig.manager()->scenario()->setValue(QStringLiteral("name"), QStringLiteral("Main Hall"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("hall.pdf"));
        QVERIFY(SystemReport(rig.manager()).writePdf(pdf));
        const QMap<QString, double> heights = reportWordHeights(pdf);
        QVERIFY2(heights.size() > 20, qPrintable(QStringList(heights.keys()).join(QLatin1Char(' '))));
        for (const char *body : {"Manufacturer", "Quantity", "Pinpoint", "Weight", "Speaker", "Frame"})
            QVERIFY2(heights.value(QLatin1String(body)) >= 8.0,
                     qPrintable(QStringLiteral("%1: %2 pt").arg(QLatin1String(body)).arg(heights.value(QLatin1String(body)))));
        const double body = heights.value(QStringLiteral("Manufacturer"));
        QVERIFY2(heights.value(QStringLiteral("Main")) > 1.5 * body, qPrintable(QString::number(heights.value("Main"))));
        QVERIFY2(heights.value(QStringLiteral("Product")) > 1.2 * body, qPrintable(QString::number(heights.value("Product"))));
        QVERIFY2(heights.value(QStringLiteral("Left")) > 1.2 * body, qPrintable(QString::number(heights.value("Left"))));
        // A4 is 8.27 x 11.69 inches.
        const QVector<QSizeF> images = reportImageInches(pdf);
        QCOMPARE(images.size(), 4);
        for (const QSizeF &inches : images) {
            QVERIFY2(inches.width() < 8.27 && inches.height() <= 11.69 / 2 && inches.height() > 11.69 / 6,
                     qPrintable(QStringLiteral("%1 x %2 in").arg(inches.width()).arg(inches.height())));
        }
    }

    // A scenario without systems: title, description and the product list's
    // header, no sections and no images; an empty name proposes ".pdf".
    void emptyScenario()
    {
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open({}) == nullptr);
        QVERIFY(rig.manager());
        rig.manager()->scenario()->setValue(QStringLiteral("name"), QStringLiteral(""));
        rig.manager()->scenario()->setValue(QStringLiteral("description"), QStringLiteral("Nothing yet"));
        QTemporaryDir dir;
        RecordingPrompterGuard prompter;
        QSettings().setValue(QStringLiteral("systemReportPath"), dir.path());
        ScenarioWindowServices services;
        services.scenario = rig.manager();
        ZorSystemWindow window(services);
        prompter->fileAnswer = dir.filePath(QStringLiteral("empty.pdf"));
        window.findChild<QAction *>(QStringLiteral("generateReportAction"))->trigger();
        QCOMPARE(prompter->fileDialogs.last().directory, dir.filePath(QStringLiteral(".pdf")));
        const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
        QCOMPARE(reportLines(pdf), (QStringList{"Nothing yet", "Product List", "Component Type Category Quantity"}));
        QCOMPARE(reportImages(pdf), 0);
    }

    // A scenario name with markup prints as it is written and brings in no
    // image of the file it names (a plain document would show the picture
    // beside the test).
    void outsideTextsPrintLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("system file") << "<img src=\"file:///etc/hostname\"><b>X</b>";
        QTest::newRow("picture") << "<img src=\"dot.png\"><b>X</b>";
    }
    void outsideTextsPrintLiterally()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QImage dot(8, 8, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QVERIFY(dot.save(dir.filePath(QStringLiteral("dot.png"))));
        {
            QTextDocument plain;
            plain.setHtml(QStringLiteral("<img src=\"dot.png\">"));
            QVERIFY(plain.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("dot.png"))).isValid());
        }

        HalcyraTest::AutoSplayRig rig;
        const bool opened = rig.open(reportSystemRows(5, name, QStringLiteral("RG"), QString(), {{"RG.frame", 0, 0, 0}}));
        QDir::setCurrent(previous);
        QVERIFY(opened);
        QVERIFY(QDir::setCurrent(dir.path()));
        rig.manager()->scenario()->setValue(QStringLiteral("name"), name);
        rig.manager()->scenario()->setValue(QStringLiteral("description"),
                                            QStringLiteral("<link rel=\"stylesheet\" href=\"x.css\"/>&amp;"));
        const QString pdf = dir.filePath(QStringLiteral("literal.pdf"));
        const bool written = SystemReport(rig.manager()).writePdf(pdf);
        QDir::setCurrent(previous);
        QVERIFY(written);
        const QStringList lines = reportLines(pdf);
        QVERIFY2(lines.size() > 2, qPrintable(lines.join(QLatin1Char('\n'))));
        // The title may wrap anywhere in a long name: compared without the
        // line ends and blanks.
        const auto bare = [](QString text) { return text.remove(QLatin1Char(' ')); };
        const QString text = bare(lines.join(QString()));
        QVERIFY2(text.startsWith(bare(name + QStringLiteral("<link rel=\"stylesheet\" href=\"x.css\"/>&amp;Product List"))),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(text.count(bare(name)), 2);
        QCOMPARE(reportImages(pdf), 1);
    }

    // The report's document shows its registered diagrams and loads nothing
    // else: no file, no Qt resource, no style sheet.
    void onlyRegisteredDiagramsLoad()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("dot.png"));
        QImage dot(8, 8, QImage::Format_RGB32);
        dot.fill(Qt::blue);
        QVERIFY(dot.save(picture));
        const QString css = dir.filePath(QStringLiteral("style.css"));
        QFile sheet(css);
        QVERIFY(sheet.open(QIODevice::WriteOnly) && sheet.write("h1 { color: red; }") > 0);
        sheet.close();

        SystemReportDocument document;
        const QUrl diagram(QStringLiteral("widgets://system1.png"));
        document.addImage(diagram, dot);
        const QUrl file = QUrl::fromLocalFile(picture);
        const QUrl resource(QStringLiteral("qrc:/styled-busy.gif"));
        const QUrl other(QStringLiteral("widgets://system2.png"));
        document.setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"/></head><body>"
                                        "<img src=\"%2\"/><img src=\"%3\"/><img src=\"%4\"/><img src=\"%5\"/>"
                                        "</body></html>")
                             .arg(QUrl::fromLocalFile(css).toString(), diagram.toString(), file.toString(),
                                  resource.toString(), other.toString()));
        QVERIFY(document.isRegistered(diagram));
        QCOMPARE(document.resource(QTextDocument::ImageResource, diagram).value<QImage>().pixelColor(0, 0),
                 QColor(Qt::blue));
        for (const QUrl &url : {file, resource, other})
            QVERIFY2(!document.resource(QTextDocument::ImageResource, url).isValid(), qPrintable(url.toString()));
        QVERIFY(!document.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(css)).isValid());
    }

    // A report that cannot be written shows the window's message, keeps the
    // remembered folder and leaves an existing report as it was.
    // A disk that fills up is tried early and at points inside the report
    // (its share of the whole report's size).
    void failedWritesAreShown_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<double>("share");
        QTest::newRow("missing folder") << "missing folder" << 0.0;
        QTest::newRow("full disk at 256 bytes") << "full disk" << 0.0;
        QTest::newRow("full disk at a sixth") << "full disk" << 1.0 / 6.0;
        QTest::newRow("full disk at a half") << "full disk" << 0.5;
        QTest::newRow("full disk one byte short") << "full disk" << 1.0;
    }
    void failedWritesAreShown()
    {
        QFETCH(QString, fault);
        QFETCH(double, share);
        HalcyraTest::AutoSplayRig rig;
        QVERIFY(rig.open(reportSystemRows(5, QStringLiteral("Left"), QStringLiteral("RG"), QString(),
                                          {{"RG.frame", 0, 0, 0}, {"RG.mid", 0, 0, 0}})));
        QTemporaryDir dir;
        RecordingPrompterGuard prompter;
        QSettings().setValue(QStringLiteral("systemReportPath"), QStringLiteral("/remembered"));
        ScenarioWindowServices services;
        services.scenario = rig.manager();
        ZorSystemWindow window(services);
        QString path = dir.filePath(QStringLiteral("old.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("an earlier report") > 0);
        old.close();
        if (fault == QLatin1String("missing folder"))
            path = dir.filePath(QStringLiteral("missing/new.pdf"));
        prompter->fileAnswer = path;
        rlim_t limit = 256;
        if (share > 0.0) {
            // The size of this report, written in full elsewhere.
            QTemporaryDir measured;
            const QString whole = measured.filePath(QStringLiteral("whole.pdf"));
            QVERIFY(SystemReport(rig.manager()).writePdf(whole));
            const qint64 size = QFileInfo(whole).size();
            QVERIFY2(size > 20000, qPrintable(QString::number(size)));
            limit = share < 1.0 ? rlim_t(double(size) * share) : rlim_t(size - 1);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to (open|write) ")));
        {
            std::unique_ptr<HalcyraTest::FileSizeLimit> full;
            if (fault == QLatin1String("full disk"))
                full = std::make_unique<HalcyraTest::FileSizeLimit>(limit);
            window.findChild<QAction *>(QStringLiteral("generateReportAction"))->trigger();
        }
        QCOMPARE(prompter->boxes.size(), 1);
        const RecordingPrompter::Box box = prompter->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Failed Generating Report"));
        QCOMPARE(box.text, QStringLiteral("Oh no, I failed to write the report to %1... We may want to try again at "
                                          "a different storage location.")
                               .arg(path));
        QCOMPARE(QSettings().value(QStringLiteral("systemReportPath")).toString(), QStringLiteral("/remembered"));
        QFile kept(dir.filePath(QStringLiteral("old.pdf")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("an earlier report"));
        QCOMPARE(HalcyraTest::filesBelow(dir.path()), QStringList{QStringLiteral("old.pdf")});
    }

private:
    std::unique_ptr<Pxl::DCRUniversal> m_registry;
};

HALCYRA_WIDGET_TEST_MAIN(TestSystemReport)
#include "tst_systemreport.moc"
