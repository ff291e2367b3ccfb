/*
 * Builds one HTML text from a scenario and its loudspeaker systems, lays it out in a text document
 * and prints it as a PDF. The free functions return finished HTML fragments, and writePdf joins
 * them: title and description, product list, then a section per system. Outside texts are escaped
 * before they reach the table builder, which inserts its cells as they are. The rigging diagrams
 * are rendered to images and registered with the document before the HTML naming them is set. The
 * PDF is gathered in memory and goes through a save file, so a failure before the commit leaves an
 * existing file as it was.
 */
#include "scenario/window/systemreport.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QBuffer>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

#include <qwt_plot_renderer.h>

#include "pxa/core/savefiles.h"
#include "common/styleparams/globalstyleparams.h"
#include "pxl/scenario/devicesmodel.h"
#include "pxl/scenario/loudspeakercomponentobject.h"
#include "pxl/scenario/loudspeakersystemobject.h"
#include "pxl/scenario/scenariodbmanager.h"
#include "pxl/scenario/scenariorow.h"
#include "scenario/editors/riggingplot.h"
#include "scenario/window/scenariowindowlogcategories.h"
#include "scenario/window/systemreportdocument.h"

namespace {

const QString kReportUnknown = QStringLiteral("-- unknown --");

// An outside text as it goes into the report's HTML.
QString reportText(const QString &text)
{
    return text.toHtmlEscaped();
}

// Only an empty text counts as unknown; a text of blanks is printed as it is.
QString reportTextOrUnknown(const QString &text)
{
    return reportText(text.isEmpty() ? kReportUnknown : text);
}

// A table of the report: the column titles, then the rows of cells, which
// are HTML already.
QString reportTable(const QStringList &columns, const QVector<QStringList> &rows)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\"><thead><tr>");
    for (const QString &column : columns)
        html += QStringLiteral("<th>%1</th>").arg(column);
    html += QStringLiteral("</tr></thead><tbody>");
    // Cells go in unescaped, so a caller passes outside text through reportText first. Each cell
    // has its own arg call, so a percent sign with a digit inside a cell is not taken for a
    // placeholder.
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>%1</td>").arg(cell);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</tbody></table>");
    return html;
}

// One entry of the product list: a component description and how often the
// systems use it.
struct ReportProduct
{
    QString name;
    // Taken from the first component found under the key. Only the frame rows of the product list
    // look at it.
    bool hidden = false;
    // Starts at 0, as countProducts raises it for the first find as well.
    int quantity = 0;
};

// The maps keep their keys sorted, so the product list comes out in key order and does not depend
// on the order of the systems. Speakers and frames are counted apart even if they share a key.
struct ReportProducts
{
    // By the id of the description's geometry.
    QMap<QString, ReportProduct> speakers;
    QMap<QString, ReportProduct> frames;
};

// Adds up over all systems together: two systems with one frame and four equal speakers each give
// one frame entry with quantity 2 and one speaker entry with quantity 8.
ReportProducts countProducts(const QList<Pxl::LoudspeakerSystemObject *> &systems)
{
    ReportProducts products;
    for (Pxl::LoudspeakerSystemObject *system : systems) {
        for (int i = 0; i < system->componentCount(); ++i) {
            Pxl::LoudspeakerComponentObject *component = system->componentAt(i);
            const int category = component->category();
            // Category 0 is a speaker and 1 a frame. A component of another category is logged and
            // left out of the list; the count goes on with the next one.
            if (category != 0 && category != 1) {
                qCWarning(lcScenarioWindow).noquote().nospace()
                    << "Component DsdId(" << component->componentType() << ") has unknown category";
                continue;
            }
            const std::optional<Pxl::ComponentGeometry> geometry = component->geometry();
            // Without a geometry the component type serves as key, so unknown components of
            // different types stay separate entries. Their names stay empty and are printed as
            // unknown.
            const QString key = geometry ? geometry->id() : component->componentType();
            QMap<QString, ReportProduct> &map = category == 0 ? products.speakers : products.frames;
            auto it = map.find(key);
            if (it == map.end()) {
                ReportProduct product;
                product.name = geometry ? geometry->name() : QString();
                product.hidden = geometry && geometry->hiddenInPartsList();
                it = map.insert(key, product);
            }
            ++it->quantity;
        }
    }
    return products;
}

// A frame marked as hidden gets no row, while speakers are listed whatever their flag says.
// Without any system the table has its title row only.
QString productListHtml(const ReportProducts &products)
{
    QVector<QStringList> rows;
    for (const ReportProduct &product : products.speakers)
        rows.append({reportTextOrUnknown(product.name), QObject::tr("Speaker"), QString::number(product.quantity)});
    for (const ReportProduct &product : products.frames) {
        if (!product.hidden)
            rows.append({reportTextOrUnknown(product.name), QObject::tr("Frame"), QString::number(product.quantity)});
    }
    return QStringLiteral("<h2>%1</h2><br/>").arg(QObject::tr("Product List"))
        + reportTable({QObject::tr("Component Type"), QObject::tr("Category"), QObject::tr("Quantity")}, rows);
}

// What the rigging diagram's vertical axis refers to: line arrays are drawn
// from the side with z the height above the floor, other systems obliquely
// without a height scale.
QString diagramReference(Pxl::LoudspeakerSystemObject *system)
{
    // Asks the same question as riggingDiagram does when it sets the perspective. The two have to
    // change together, or the caption describes another view than the one drawn.
    return system->isSystemCategory0Or3() ? QObject::tr("Side view: z is the height above the floor.")
                                          : QObject::tr("Oblique view, without a height scale.");
}

// The rigging diagram of a system as the report shows it.
QImage riggingDiagram(Pxl::LoudspeakerSystemObject *system)
{
    // The plot is a local widget that is never shown, so its size, layout and scales are set by
    // explicit calls before it is rendered.
    RiggingPlot plot;
    plot.setCanvasBackground(QBrush(Qt::white, Qt::SolidPattern));
    plot.setAutoFillBackground(false);
    plot.setSpeakerEdgeColor(Qt::black);
    // A grid on paper lighter than the cabinets' outlines.
    plot.setGridColor(QColor(215, 215, 215));
    // Plot, image and render rectangle have the same size, so the drawing keeps its proportions.
    plot.setFixedSize(SystemReport::diagramWidth, SystemReport::diagramHeight);
    plot.setObject(system);
    if (!system->isSystemCategory0Or3())
        plot.setPerspective(RiggingPlot::Oblique);
    plot.updateLayout();
    // The layout is brought up to date before the scales are fitted, and replot comes last so that
    // the new scales are in effect when the plot is rendered.
    plot.fitScales();
    plot.replot();
    QImage image(SystemReport::diagramWidth, SystemReport::diagramHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels; whatever the renderer leaves unpainted has to be white
    // like the paper.
    image.fill(Qt::white);
    QPainter painter(&image);
    QwtPlotRenderer renderer;
    renderer.render(&plot, &painter, QRectF(0, 0, SystemReport::diagramWidth, SystemReport::diagramHeight));
    return image;
}

QString propertyTableHtml(Pxl::LoudspeakerSystemObject *system, const QLocale &locale)
{
    const Pxl::ScenarioSpeakerLibrary::SystemInfo description = system->speakerSystemDescription();
    const int category = system->systemCategory();
    // The sum over all components, frames included: a frame of 20 and two cabinets of 35.5 print
    // as 91.00 kg in a locale with a decimal point. A system without components weighs 0.
    double weight = 0.0;
    for (int i = 0; i < system->componentCount(); ++i)
        weight += system->componentAt(i)->weight();
    QVector<QStringList> rows;
    rows.append({QObject::tr("Manufacturer"), reportTextOrUnknown(description.manufacturer)});
    rows.append({QObject::tr("System Type"), reportTextOrUnknown(description.name)});
    // Numbered from 1, as the rigging editor shows it (the stored index is 0-based).
    if (system->isSystemCategory0Or3())
        rows.append({QObject::tr("Pinpoint"), QString::number(system->pinpoint() + 1)});
    rows.append({QObject::tr("Weight"), locale.toString(weight, 'f', 2) + QStringLiteral(" kg")});
    rows.append({QObject::tr("Gain Setting"), locale.toString(system->gain(), 'f', 1) + QStringLiteral(" dB")});
    // A system of category 2 gets no component table, so its filter setting stands here, read from
    // the first component. The count is tested first because an empty system has no component 0.
    if (category == 2 && system->componentCount() > 0)
        rows.append({QObject::tr("Filter Setting"), reportText(system->componentAt(0)->filterSettingName())});
    return reportTable({QObject::tr("Property"), QObject::tr("Value")}, rows);
}

// A missing geometry and an empty name both come out as unknown. The result is escaped already and
// can be used as a table cell.
QString componentName(Pxl::LoudspeakerComponentObject *component)
{
    const std::optional<Pxl::ComponentGeometry> geometry = component->geometry();
    return reportTextOrUnknown(geometry ? geometry->name() : QString());
}

// The system category picks the columns: 0 and 3 list speakers and frames with their mount angles,
// 1 and 4 need neither category nor angle, and the others give an empty string.
QString componentTableHtml(Pxl::LoudspeakerSystemObject *system, const QLocale &locale)
{
    const int category = system->systemCategory();
    QVector<QStringList> rows;
    if (category == 0 || category == 3) {
        for (int i = 0; i < system->componentCount(); ++i) {
            Pxl::LoudspeakerComponentObject *component = system->componentAt(i);
            // What is not a speaker is labelled a frame and gets dashes for filter setting and
            // gain, which keeps each row at six cells.
            const bool speaker = component->category() == 0;
            rows.append({QString::number(i + 1), componentName(component),
                         speaker ? QObject::tr("Speaker") : QObject::tr("Frame"),
                         locale.toString(component->mountAngle(), 'f', 1) + QStringLiteral("°"),
                         speaker ? reportText(component->filterSettingName()) : QStringLiteral("-"),
                         speaker ? locale.toString(component->gain(), 'f', 1) + QStringLiteral(" dB")
                                 : QStringLiteral("-")});
        }
        return reportTable({QStringLiteral("#"), QObject::tr("Component Type"), QObject::tr("Category"),
                            QObject::tr("Mount Angle"), QObject::tr("Filter Setting"), QObject::tr("Gain Setting")},
                           rows);
    }
    if (category == 1 || category == 4) {
        for (int i = 0; i < system->componentCount(); ++i) {
            Pxl::LoudspeakerComponentObject *component = system->componentAt(i);
            rows.append({QString::number(i + 1), componentName(component), reportText(component->filterSettingName()),
                         locale.toString(component->gain(), 'f', 1) + QStringLiteral(" dB")});
        }
        return reportTable({QStringLiteral("#"), QObject::tr("Component Type"), QObject::tr("Filter Setting"),
                            QObject::tr("Gain")},
                           rows);
    }
    // The caller appends this without a test, so the section then ends after the property table.
    return QString();
}

} // namespace

// The manager is not owned and has to outlive the report. It may be null; writePdf then returns
// false.
SystemReport::SystemReport(Pxl::ScenarioDbManager *manager) : m_manager(manager) {}

// Builds the whole HTML first and registers the diagrams on the way, then prints into memory, then
// writes and commits. Failures are logged and returned; telling the user is left to the caller.
bool SystemReport::writePdf(const QString &path) const
{
    QSaveFile file(path);
    // The file is opened before any diagram is rendered, so an unusable path fails at once. A null
    // manager takes the same way out.
    if (!m_manager || !file.open(QIODevice::WriteOnly)) {
        qCWarning(lcScenarioWindow).noquote() << "Failed to open" << path;
        return false;
    }
    const QLocale locale;
    // Without a scenario row, name and description are empty and the report is still written.
    Pxa::SqlSingeltonTable *scenario = m_manager->scenario();
    const QString name = scenario ? scenario->value(QStringLiteral("name")).toString() : QString();
    const QString description = scenario ? scenario->value(QStringLiteral("description")).toString() : QString();
    Pxl::DevicesModel *devices = m_manager->devicesModel();
    const QList<Pxl::LoudspeakerSystemObject *> systems =
        devices ? devices->loudspeakerSystems() : QList<Pxl::LoudspeakerSystemObject *>();

    // Made before the loop over the systems, because the loop registers its images here.
    SystemReportDocument document;
    QString html = QStringLiteral("<html><body>");
    // Escaped before the line ends become break tags; the other way round the tags would be
    // escaped too and appear as text.
    QString shownDescription = reportText(description);
    // The two-character line end goes first. If the single line feed were replaced before it, the
    // carriage return would stay in the text.
    shownDescription.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    shownDescription.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    // Both texts go in with one arg call, so a %2 inside the scenario's name is not replaced by
    // the description.
    html += QStringLiteral("<h1>%1</h1><br/><p>%2</p><br/>").arg(reportText(name), shownDescription);
    html += productListHtml(countProducts(systems));

    const QString indent(6, QLatin1Char('\t'));
    int diagram = 1;
    for (Pxl::LoudspeakerSystemObject *system : systems) {
        html += QStringLiteral("<div class=\"pagebreak\"/>");
        // The counter gives every system its own URL, system1.png, system2.png and so on, even
        // where systems share a name. The image source below has to match the registered URL, as
        // the document loads nothing else.
        const QUrl url(QStringLiteral("widgets://system%1.png").arg(diagram++));
        document.addImage(url, riggingDiagram(system));
        const QString systemName = reportText(system->name());
        // Each system on a page of its own.
        html += QStringLiteral("<div>\n") + indent
            + QStringLiteral("<h2 style=\"page-break-before: always\">%1</h2>\n").arg(systemName) + indent
            + QStringLiteral("<p><img class=\"speakerdiag\" src=\"%1\" alt=\"%2\" width=\"%3\" height=\"%4\"/></p>\n")
                  .arg(url.toString(), systemName)
                  .arg(SystemReport::printedDiagramWidth)
                  .arg(SystemReport::printedDiagramHeight)
            + indent + QStringLiteral("<p>%1</p>\n").arg(diagramReference(system)) + indent
            + QStringLiteral("<br/>\n");
        html += propertyTableHtml(system, locale) + QStringLiteral("<br/>");
        html += componentTableHtml(system, locale);
        html += QStringLiteral("</div>");
    }
    html += QStringLiteral("</body></html>");

    // The PDF writer does not check its writes: the document is printed into
    // memory and written in one checked write (a disk that fills part-way
    // gives a short count, not always an error).
    QByteArray pdf;
    // The byte array is declared before the buffer and the writer, so it outlives both.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The name goes in unescaped here, because the title is a property of the PDF and not HTML.
    writer.setTitle(QObject::tr("%1 %2 Report - %3")
                        .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName(), name));
    writer.setCreator(QStringLiteral("%1 %2").arg(QCoreApplication::organizationName(),
                                                  QCoreApplication::applicationName()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Sizes in points, so that the page's resolution does not shrink them.
    QFont font = document.defaultFont();
    font.setPointSizeF(SystemReport::bodyPointSize);
    document.setDefaultFont(font);
    // A default style sheet acts only on HTML that is set after it, so this comes before setHtml.
    // Without the style instance the report is printed with the document's own formatting.
    if (GlobalStyleParams *style = GlobalStyleParams::instance())
        document.setDefaultStyleSheet(style->reportStyleSheet());
    document.setHtml(html);
    // print ends its painting before it returns, which completes the PDF; only after that are the
    // buffer closed and the bytes counted.
    document.print(&writer);
    buffer.close();
    // The tests run in this order, so the commit is tried only after a full write: with 150000 of
    // 200000 bytes written it is never reached.
    if (pdf.isEmpty() || file.write(pdf) != pdf.size() || !Pxa::commitSaveFile(file)) {
        qCWarning(lcScenarioWindow).noquote() << "Failed to write" << path << ":" << file.errorString();
        // Discards what the save file has taken so far; the file at the path keeps its old
        // content.
        file.cancelWriting();
        return false;
    }
    return true;
}
