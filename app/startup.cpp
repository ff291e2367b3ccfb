/*
 * Takes the program from its command line to its exit code, in steps whose order matters. The
 * application object first settles whether another instance runs; a later instance without a
 * script option only hands over its start request and ends. Other starts prepare the data folder
 * and the log, then go either to the script runner or to the main window, and both paths end in
 * the event loop. Requests travel as bytes, "raise" or "open:" plus a UTF-8 path, which runHalcyra
 * builds and the text helpers take apart for starts that fail.
 */
#include "startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHostAddress>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "common/log/logfile.h"
#include "common/log/loghandlers.h"
#include "common/meters/levelmeter.h"
#include "common/prompt/prompter.h"
#include "common/style/applicationstyle.h"
#include "common/styleparams/globalstyleparams.h"
#include "logcategories.h"
#include "manager/window/zormanagerwindow.h"
#include "pxa/core/ownedtemporarydir.h"
#include "pxa/link/ipdataexchanger.h"
#include "pxaapplication.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/registry/dcruniversal.h"
#include "pxl/scenario/scenariomodelregistry.h"
#include "pxl/soundfield/simulation.h"
#include "scriptrunner.h"

namespace {

const QString kOrganisation = QStringLiteral("Kelvorn");
const QString kApplication = QStringLiteral("Halcyra");
const QString kVersion = QStringLiteral("1.1.3");
constexpr int kSendTimeoutMs = 100;

} // namespace

int acceptedRedrawInterval(const QString &value)
{
    // toInt gives 0 for empty text, for text that is no number and for a number too large for an
    // int, so the range check refuses them without an extra flag: "20" gives 20, while "abc", "0"
    // and "1001" give 0. The caller relies on 0 meaning refused.
    const int n = value.toInt(nullptr, 10);
    return (n >= 1 && n <= 1000) ? n : 0;
}

QHostAddress interfaceAddressOption(const QString &itf)
{
    QHostAddress interfaceAddress;
    // Without the option the parser's value is empty, so this common case returns the null address
    // with no warning.
    if (itf.isEmpty())
        return interfaceAddress;
    // Only a literal IP address parses here; nothing is looked up, so a host name or an interface
    // name ends in the warning.
    if (!interfaceAddress.setAddress(itf)) {
        PxaGui::Prompter::warning(nullptr, QStringLiteral("Unrecognized Command Line Option"),
                                  QStringLiteral("%1 is not a valid host address. It'll be ignored.").arg(itf));
        // The caller cannot tell this null address from a missing option: after the warning the
        // start goes on as if no interface had been named.
        return QHostAddress();
    }
    // This branch warns but does not return: the address is kept below, so that an interface that
    // comes up later can still be the one used.
    if (!Pxa::IpDataExchanger::isLocalInterfaceAddress(interfaceAddress)) {
        PxaGui::Prompter::warning(
            nullptr, QStringLiteral("Interface Specified via Command Line Not Found"),
            QStringLiteral("The interface %1, configured via command-line option, wasn't found. Until it is "
                           "available, there'll be no network access. To use another network interface, "
                           "remove or modify the --itf command line argument and restart the application.")
                .arg(itf));
    }
    return interfaceAddress;
}

namespace {

// Part of the message format between two processes: runHalcyra puts it before the path, and the
// helpers below cut off exactly its length. The comparison is by bytes and case-sensitive.
const QByteArray kOpenRequest = QByteArrayLiteral("open:");

} // namespace

QString unservedRequestsNote(const QList<QByteArray> &requests)
{
    QString note;
    for (const QByteArray &request : requests) {
        // A "raise" request names no file, so nothing is lost that the user would have to be told.
        if (!request.startsWith(kOpenRequest))
            continue;
        // For "open:/data/a.x" the five prefix bytes are dropped and "/data/a.x" is shown. Both
        // values go into one arg call, which replaces in a single pass, so a file name that itself
        // holds "%2" stays as it is. The leading blank line lets the note be appended directly to
        // a box's text.
        note += QStringLiteral("\n\nThe file \"%1\" that another start of %2 handed over was not opened.")
                    .arg(QString::fromUtf8(request.mid(kOpenRequest.size())), kApplication);
    }
    return note;
}

QString undeliveredRequestLine(const QByteArray &request)
{
    const QString instance = QStringLiteral("another instance of %1 %2 runs but does not take requests")
                                 .arg(kOrganisation, kApplication);
    if (request.startsWith(kOpenRequest))
        return QStringLiteral("The file \"%1\" was not opened: %2.")
            .arg(QString::fromUtf8(request.mid(kOpenRequest.size())), instance);
    return QStringLiteral("Nothing was started: %1.").arg(instance);
}

void attachManagerWindow(PxaApplication &app, ZorManagerWindow &window)
{
    // Call this once per window: a second call would add the same connections again, and each
    // request would be handled twice.
    QObject::connect(&app, &PxaApplication::receivedMessage, &window, &ZorManagerWindow::handleApplicationMessage);
    QObject::connect(&app, &PxaApplication::fileOpenRequested, &window, &ZorManagerWindow::openFile);
}

int runHalcyra(int argc, char **argv)
{
    // 1-2: style and translation before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication::setStyle(QStringLiteral("fusion"));
    // Declared before the application object, so it is destroyed after it and stays valid as long
    // as the application may ask for a translation.
    QTranslator translator;
    (void)translator.load(QStringLiteral("kelvorn"), QStringLiteral(":/i18n"));

    // 3: the application object decides first or later instance.
    PxaApplication app(kOrganisation, kApplication, argc, argv);

    // 4-5: fonts beside the program, translator, version.
    const QDir programDir(QCoreApplication::applicationDirPath());
    QFontDatabase::addApplicationFont(programDir.absoluteFilePath(QStringLiteral("SourceHanSansSC-Regular.otf")));
    QFontDatabase::addApplicationFont(programDir.absoluteFilePath(QStringLiteral("SourceHanSansSC-Bold.otf")));
    // Installing needs an existing application object, which is why it is separate from the
    // loading above.
    QCoreApplication::installTranslator(&translator);
    // Has to precede the parsing, as --version prints this value and ends the program there.
    QCoreApplication::setApplicationVersion(kVersion);

    // 6: the command line.
    QCommandLineParser parser;
    // The last argument is the default that value() returns when the option is missing; "circular"
    // matches neither word tested below and so selects the daily log.
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("loggingMode"),
                                       QStringLiteral("circular"));
    const QCommandLineOption flashOption(QStringLiteral("flash_mbit"), QString(), QStringLiteral("flashSize"),
                                         QStringLiteral("16"));
    QCommandLineOption developerOption(QStringLiteral("d3v"));
    developerOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption demoOption(QStringLiteral("d3mo"));
    demoOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption itfOption(QStringLiteral("itf"), QString(), QStringLiteral("itf"));
    QCommandLineOption styleOption(QStringLiteral("qstyle"), QString(), QStringLiteral("qss"));
    styleOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption redrawOption(QStringLiteral("redrawItv"), QString(), QStringLiteral("redrawItv"),
                                          QStringLiteral("20"));
    parser.addOptions({logOption, flashOption, developerOption, demoOption, itfOption, styleOption, redrawOption});
    const QCommandLineOption xovOption(QStringLiteral("xovIdx"), QString(), QStringLiteral("speakerLibDir"));
    const QCommandLineOption dsdgenOption(QStringLiteral("dsdgen"), QString(), QStringLiteral("libSrcDir"));
    const QCommandLineOption suffixesOption(QStringLiteral("suffixes"));
    parser.addOption(xovOption);
    parser.addOption(dsdgenOption);
    parser.addOption(suffixesOption);
    parser.addVersionOption();
    // Ends the process itself on an unknown option, a missing value or --version, so the code
    // below sees only a well-formed command line, and such a start never sends a request.
    parser.process(app);

    // 7: script mode and the start request. A path is made absolute, so that a
    // path typed relative to a terminal's folder names the same file in the
    // first instance, whose working folder may be another.
    const bool scriptMode = parser.isSet(xovOption) || parser.isSet(dsdgenOption) || parser.isSet(suffixesOption);
    // Only the first positional argument is used. Started in /data with "a.x", the request becomes
    // "open:/data/a.x".
    const QStringList positional = parser.positionalArguments();
    const QByteArray startRequest = positional.isEmpty()
        ? QByteArrayLiteral("raise")
        : kOpenRequest + QFileInfo(positional.first()).absoluteFilePath().toUtf8();

    // 8: a later instance hands its request over and ends.
    if (app.isSecondaryInstance() && !scriptMode) {
        // A script run skips this block and does its work even beside a running instance. Exit
        // code 0 says that sendMessage reported success, not that the file was opened.
        if (app.sendMessage(startRequest, kSendTimeoutMs))
            return 0;
        // Nobody serves the request: said where a script or a terminal sees it,
        // and in the box.
        std::fprintf(stderr, "%s\n", undeliveredRequestLine(startRequest).toLocal8Bit().constData());
        // Flushed before the box appears, so that a waiting script has the line even while the box
        // is open.
        std::fflush(stderr);
        PxaGui::Prompter::critical(
            nullptr, QStringLiteral("%1 %2 Not Responding").arg(kOrganisation, kApplication),
            QStringLiteral("There seems to be antoher open instance of %1 %2, but it is not responding.")
                .arg(kOrganisation, kApplication));
        return -1;
    }

    // The folder of the application's data (and of its log): a start that cannot
    // make it ends here, telling why in a window (a script run on standard error).
    {
        QString folder;
        QString reason;
        if (!Pxa::LogFile::createFolder(&folder, &reason)) {
            // No message handler is installed yet, since the log needs this folder; the message
            // goes to Qt's default output.
            qCritical().noquote() << "Failed to create AppData sub dir" << folder << ":" << reason;
            // Later starts are told that nobody takes their requests.
            const QString unserved = unservedRequestsNote(app.refuseRequests());
            // The requests are refused and collected before the box opens, so later starts need
            // not wait for the user to close it.
            if (!scriptMode)
                PxaGui::Prompter::critical(
                    nullptr, QStringLiteral("%1 Cannot Start").arg(kApplication),
                    QStringLiteral("The folder \"%1\" for the application's data could not be created: %2.")
                            .arg(folder, reason)
                        + unserved);
            return 1;
        }
    }

    // flash size and log.
    const int flashSize = parser.value(flashOption).toInt(nullptr, 10);
    const QString logMode = parser.value(logOption);
    // The match is exact; any word other than "console" and "session" falls through to the daily
    // log.
    if (logMode == QLatin1String("console")) {
        qInstallMessageHandler(Pxa::consoleMessageHandler);
    } else if (logMode == QLatin1String("session")) {
        // The log is opened before its handler is installed, so the first message handled already
        // finds it open.
        Pxa::LogFile::instance().openSessionLog();
        qInstallMessageHandler(Pxa::fileMessageHandler);
    } else {
        Pxa::LogFile::instance().openDailyLog();
        qInstallMessageHandler(Pxa::fileMessageHandler);
    }

    // Temporary folders that earlier runs of this user left when they were
    // killed (those of running processes stay): the program's own and those
    // of its speaker libraries.
    Pxa::OwnedTemporaryDir::removeAbandoned(
        QString(), {QCoreApplication::applicationName(), Pxl::SpeakerLibrary::temporaryFolderPrefix()});

    // The network interface.
    const QHostAddress interfaceAddress = interfaceAddressOption(parser.value(itfOption));

    // the splash screen, at most half the screen wide.
    QPixmap splashImage(QStringLiteral(":/splash.png"));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The image is only ever shrunk: on a screen 1920 wide, one of 1200 becomes 960, while one
        // of 800 keeps its size.
        const int width = qMin(splashImage.width(), screen->availableGeometry().width() / 2);
        // A missing image has width 0 and is left alone; the start goes on with an empty splash.
        if (!splashImage.isNull() && width > 0)
            splashImage = splashImage.scaledToWidth(width, Qt::SmoothTransformation);
    }
    // Built in both modes but shown only without a script.
    QSplashScreen splash(splashImage);

    if (scriptMode) {
        qCDebug(lcStartup).noquote() << "Starting Scriptrun" << kOrganisation
                                     << QGuiApplication::applicationDisplayName() << ", version" << kVersion
                                     << ", args" << QCoreApplication::arguments().join(QLatin1Char(' '));
    } else {
        qCDebug(lcStartup).noquote() << "Starting" << kOrganisation << QGuiApplication::applicationDisplayName()
                                     << ", version" << kVersion;
        splash.show();
        splash.showMessage(kVersion, Qt::AlignBottom | Qt::AlignLeft, Qt::white);
        // The event loop does not run yet; without this call the splash could stay unpainted while
        // the window is built.
        QCoreApplication::processEvents();
        const QString redraw = parser.value(redrawOption);
        // The default "20" passes through the same check, and a refused value leaves the meters'
        // own interval unchanged.
        if (const int interval = acceptedRedrawInterval(redraw)) {
            LevelMeter::redrawIntervalMs = interval;
            qCDebug(lcStartup).noquote() << "Setting LevelMeter redraw interval to" << interval << "ms";
        } else {
            qCWarning(lcStartup).noquote() << "Ignoring illegal redrawItv argument" << redraw.toInt(nullptr, 10);
        }
    }

    // settings format and the device-type registry.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // The script runner and the window's services both get a pointer to this local. Being declared
    // before them, it is destroyed after them; keep that order.
    Pxl::DCRUniversal registry(Pxl::DCRUniversal::ConfigFiles(), QDir(QStringLiteral(":/fax")));

    if (scriptMode) {
        // Script mode: the runner does its work and ends the program with its code.
        std::unique_ptr<Ovu::ScriptRunner> runner = std::make_unique<Ovu::ScriptRunner>(&registry);
        // Queued, so the exit is carried out by the event loop after the emitting call has
        // returned.
        QObject::connect(runner.get(), &Ovu::ScriptRunner::finished, &app, &QCoreApplication::exit,
                         Qt::QueuedConnection);
        Ovu::ScriptRunner *r = runner.get();
        const QString xov = parser.isSet(xovOption) ? parser.value(xovOption) : QString();
        const QString dsdgen = parser.isSet(dsdgenOption) ? parser.value(dsdgenOption) : QString();
        // Kept apart from the values, because an option given with an empty value still counts as
        // given.
        const bool doXov = parser.isSet(xovOption);
        const bool doDsdgen = parser.isSet(dsdgenOption);
        const bool doSuffixes = parser.isSet(suffixesOption);
        // The work waits for the event loop, as an exit requested before exec() would have no
        // effect. The lambda copies the raw pointer because the unique_ptr cannot be copied.
        // Several script options may be combined and run in this order.
        QTimer::singleShot(0, r, [=] {
            if (doXov)
                r->buildSpeakerLibraryIndex(xov);
            if (doDsdgen)
                r->generateDefinitions(dsdgen);
            if (doSuffixes)
                r->printFileSuffixes();
        });
        return app.exec();
    }

    // the style, the link colour and the main window.
    app.setProperty("d3v", parser.isSet(developerOption));
    // Both flags are set before the window is built, so code run by its constructor can already
    // read them.
    app.setProperty("d3mo", parser.isSet(demoOption));
    const QString stylingDir = parser.value(styleOption);
    if (!stylingDir.isEmpty())
        qCDebug(lcStartup).noquote() << "Live styling dir set to" << stylingDir;
    initApplicationStyle(stylingDir);
    // This is a copy; the link colour takes effect only once the palette is set back.
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Link, QBrush(GlobalStyleParams::instance()->linkFontColor()));
    QApplication::setPalette(palette);
    // Applies to windows created afterwards, hence before the main window.
    QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);

    // Every scenario the program opens gets the scenario objects' own models.
    Pxl::ScenarioModelRegistry::useScenarioObjects();
    Pxl::Simulation::registerMaker();
    ZorManagerWindow window(ManagerServices::forApplication(&registry, flashSize, interfaceAddress));
    // A start that cannot go on (a folder of installed definitions that cannot
    // be made) is told like an error of the event loop and ends with code 1.
    if (!window.startFailure().isEmpty()) {
        splash.close();
        // The window is not attached yet, so requests that came while it was being built are still
        // uncollected and are reported here.
        const QString unserved = unservedRequestsNote(app.refuseRequests());
        app.reportException(QStringLiteral("Oops, something has gone wrong..."), window.startFailure(), unserved);
        return 1;
    }
    attachManagerWindow(app, window);
    window.show();
    // Waits until the window is on screen and then closes the splash, so it must follow show().
    splash.finish(&window);
    // The program's own file takes the same path as one handed over by a later start, on the
    // loop's first pass. A plain start sends nothing, as the window is being shown anyway.
    if (!positional.isEmpty())
        QTimer::singleShot(0, &window, [&window, startRequest] { window.handleApplicationMessage(startRequest); });
    return app.exec();
}
