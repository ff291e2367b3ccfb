#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QFile;

// The persistent working state of the manager's two modules in the data folder:
// the designer state ("project"), the scenario state ("scenario"), their
// start-up markers ("STARTUPdev", "STARTUPsce") and the rescue points of reset
// states (folder "rescue").
//
// A marker is written before a module's state is opened and removed once the
// start has completed; a marker found at start therefore means that the
// previous run ended during that start, and the user is offered a reset. A
// reset moves the state file aside into a rescue point and clears the module's
// last-project settings.
//
// Opening the databases is the caller's: it hands in a function that opens the
// state and tells how readable it is. Boxes go through PxaGui::Prompter with the
// given parent.
class StartupState
{
public:
    enum class Module { Designer, Scenario };

    // How openState ended.
    enum class OpenResult {
        Opened,         // the state was readable (or kept after a retry)
        OpenedAfterReset, // the state was unreadable, moved aside and opened afresh
        Unavailable     // the unreadable state could not be moved aside (it was left untouched and not opened
                        // again), or not even a fresh state could be opened (it was released); shown in a box
    };

    // Opens the module's state and returns its check value: for the designer the
    // file state (0 readable), for the scenario state the scenario check (0, 1
    // and 6 readable), -1 when nothing could be opened.
    using Opener = std::function<int()>;
    // Releases an opened state that was found unreadable, so that its file can be moved.
    using Releaser = std::function<void()>;

    explicit StartupState(const QString &dataFolder = defaultDataFolder(), QWidget *parent = nullptr);
    ~StartupState();

    // The per-user local application-data folder.
    static QString defaultDataFolder();

    QString dataFolder() const { return m_dataFolder; }
    QString rescueFolder() const;
    // The path of the module's state file ("project" or "scenario").
    QString stateFilePath(Module module) const;

    static QString markerSuffix(Module module); // "dev" or "sce"
    static QString rescuePrefix(Module module); // "sd" or "orv"

    // A new, unopened file for the marker of the given suffix.
    std::unique_ptr<QFile> startupMarkerFile(const QString &suffix) const;
    bool hasMarker(Module module) const;
    // Writes the empty marker; a failure is logged and shown. True on success.
    bool writeMarker(Module module);
    // Removes the marker when it exists; a failure is logged and shown.
    bool removeMarker(Module module);

    // The start-up problem box. Resets the state only when the user chose the
    // reset; true when the state was reset.
    bool offerReset(Module module);

    // Moves the module's state file into a rescue point and, when that worked
    // (or there was no file), removes the module's last-project settings keys.
    // False when the file is still in place.
    bool resetState(Module module);

    // Moves the file into the rescue folder as prefix + "-" + the local time
    // "yyyy-MM-ddTHH_mm_ss"; a name that is taken gets a counter ("-2", "-3", …)
    // rather than replacing the file there. Returns the rescue point's path,
    // an empty string when there was no file to move, and a null string on a
    // failure, which is shown (the file then stays where it is).
    QString moveToRescue(const QString &path, const QString &prefix);

    // The rescue points of the module (all when none is given), oldest first.
    QStringList rescuePoints(Module module) const;
    QStringList rescuePoints() const;

    // The start of a module's state: the reset offer when a marker survived,
    // the marker, the opening and, for an unreadable state, the box, the reset
    // and a second opening, which when it fails as well is released and shown.
    OpenResult openState(Module module, const Opener &open, const Releaser &release);

    // The clock that names rescue points; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QStringList rescuePointsWithPrefix(const QString &prefix) const;
    static bool isReadable(Module module, int check);
    void showFailure(const QString &title, const QString &text) const;
    // A new state that could not be made: removes the files of the attempt
    // (those not among the existing ones), shows the cause and gives Unavailable.
    OpenResult failFreshState(Module module, const QStringList &existing);

    QString m_dataFolder;
    QPointer<QWidget> m_parent;
    std::function<QDateTime()> m_clock;
};
