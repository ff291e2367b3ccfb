// The check of a speaker definition file before it is installed.

#include "pxl/definitions/speakerlibrarymodel.h"

#include <QException>
#include <QMetaObject>

#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "pxa/core/exception.h"
#include "pxa/future/combinedfuture.h"
#include "pxa/future/deferredfuture.h"
#include "pxa/future/futureobserver.h"
#include "pxa/json/jsonerrors.h"
#include "pxa/tree/treeerrors.h"
#include "pxl/core/logcategories.h"
#include "pxl/definitions/speakerlibrary.h"
#include "pxl/definitions/speakersystemdescription.h"
#include "pxl/definitions/systempreset.h"
#include "pxl/geometry/clustersetupelement.h"
#include "pxl/speakers/speakercomponentdescription.h"

namespace Pxl {

namespace {

using VerifyResultOfModel = SpeakerLibraryModel::VerifyResult;

// The future is finished before it is returned, so the early exits of verifyDsd can answer without
// a turn of the event loop.
QFuture<VerifyResultOfModel> finishedVerification(Orv::DsdFileState state,
                                                  const std::shared_ptr<SpeakerLibrary> &library,
                                                  const QString &problem = QString())
{
    Pxa::DeferredFuture<VerifyResultOfModel> done;
    VerifyResultOfModel result;
    result.state = state;
    result.library = library;
    result.problem = problem;
    done.complete(result);
    return done.future();
}

// The text of the exception being handled (call inside a catch block).
QString verifyCurrentExceptionText()
{
    // The bare throw raises the current exception again so that its type can be told apart here.
    // With no exception being handled it would end the program. Pxa::Exception is tried before
    // std::exception so that its own message is used.
    try {
        throw;
    } catch (const Pxa::Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

// The text of the failure a finished future carries; empty without one.
template<typename T>
QString verifyFailureTextOf(const QFuture<T> &future)
{
    if (!Pxa::FutureDetail::hasException(future))
        return QString();
    // The stored exception can only be read by throwing it, so it is thrown and caught on the
    // spot.
    try {
        Pxa::FutureDetail::throwPossibleException(future);
    } catch (...) {
        return verifyCurrentExceptionText();
    }
    return QString();
}

// The ids a definition entry provides, and its components' numbers of
// inputs (from the library that read it), as the scenario asks for them.
ScenarioSpeakerLibrary::Entry verifyEntryOf(const DsdInfo &info, const SpeakerLibrary &library)
{
    ScenarioSpeakerLibrary::Entry entry;
    entry.id = info.dsdId;
    // Sets drop the order and any duplicates of the lists; a scenario only needs to ask whether an
    // id is contained.
    entry.systemIds = QSet<QString>(info.speakerSystemIds.begin(), info.speakerSystemIds.end());
    entry.componentIds = QSet<QString>(info.componentIds.begin(), info.componentIds.end());
    entry.frameIds = QSet<QString>(info.frameIds.begin(), info.frameIds.end());
    for (const QString &id : info.componentIds) {
        // A component id the library cannot resolve gets no count at all, which stays distinct
        // from a component with 0 inputs.
        if (const SpeakerComponentDescription *component = library.component(id))
            entry.componentInputCounts.insert(id, int(component->inputRoutes().size()));
    }
    return entry;
}

// Walks the list by product line, then component, then entry, and returns the keys in that order.
// presetConflicts relies on it for the order of its findings.
QVector<Pxa::XoverPresetInfoList::Key> verifyFlatKeys(const Pxa::XoverPresetInfoList &list)
{
    QVector<Pxa::XoverPresetInfoList::Key> keys;
    Pxa::XoverPresetInfoList::Position position;
    for (position.productLine = 0; position.productLine < list.productLineCount(); ++position.productLine) {
        const int groups = list.groupCountAt(position);
        for (position.component = 0; position.component < groups; ++position.component) {
            const int entries = list.infoCountAt(position);
            for (position.entry = 0; position.entry < entries; ++position.entry)
                keys.append(list.infoAt(position).key());
        }
    }
    return keys;
}

// Loads the file into the private library; the state of a file that cannot
// be loaded, else none.
std::optional<Orv::DsdFileState> verifyLoad(SpeakerLibrary &library, const QString &path,
                                            SpeakerLibrary::LoadResult *loaded, QString *problem)
{
    // The exception type decides the state. Types not named here pass through to the last catch
    // block of verifyDsd, which reports the file as Unreadable.
    try {
        *loaded = library.loadDsd(path);
    } catch (const Pxa::ConfigFileNotFoundError &e) {
        qCDebug(lcDefinitions).noquote() << "Verifying" << path << ":" << e.message();
        *problem = e.message();
        return Orv::FileNotFound;
    } catch (const Pxa::UnsupportedFormatVersion &e) {
        qCDebug(lcDefinitions).noquote() << "Verifying" << path << ":" << e.message();
        *problem = e.message();
        return Orv::Incompatible;
    } catch (const Pxa::ConfigurationError &e) {
        qCDebug(lcDefinitions).noquote() << "Verifying" << path << ":" << e.message();
        *problem = e.message();
        return Orv::Unreadable;
    } catch (const Pxa::SpkReadError &e) {
        qCDebug(lcDefinitions).noquote() << "Verifying" << path << ": SpkReadError" << e.what();
        *problem = QString::fromUtf8(e.what());
        return Orv::Unreadable;
    }
    return std::nullopt;
}

// Starts the build of the component's measurements; Unreadable when it
// cannot start, else none.
std::optional<Orv::DsdFileState> verifyStartBuild(const SpeakerComponentDescription &component,
                                                  QFuture<Pxa::CompositeRadiator> *build, QString *problem)
{
    // Only filter setting 0 is built. The handlers see only what is thrown while the build is
    // being started; a failure on the worker thread arrives through the future and is handled once
    // the wait in verifyDsd ends.
    try {
        *build = component.buildRadiator(0);
    } catch (const Pxa::ConfigurationError &e) {
        *problem = QStringLiteral("Unreadable: ") + e.message();
    } catch (const Pxa::SpkReadError &e) {
        *problem = QStringLiteral("Measurement unreadable: ") + QString::fromUtf8(e.what());
    } catch (const Pxa::MeasurementInconsistency &e) {
        *problem = QStringLiteral("Measurement unreadable: ") + QString::fromUtf8(e.what());
    } catch (const QUnhandledException &e) {
        *problem = QStringLiteral("UnhandledException during attempted measurement import: ")
            + QString::fromUtf8(e.what());
        qCWarning(lcDefinitions).noquote() << *problem;
        return Orv::Unreadable;
    }
    // An empty text means that the build has started, so the caller must pass in an empty string.
    // Each handler above sets a text with a fixed prefix, so a failure is never mistaken for
    // success, even if the exception has no text.
    if (problem->isEmpty())
        return std::nullopt;
    qCDebug(lcDefinitions).noquote() << *problem;
    return Orv::Unreadable;
}

// Whether a speaker system with a processor of its own uses the component:
// only such a system writes its DSP settings into a preset.
bool verifyBeamSystemUses(const QString &componentId, const SpeakerLibrary &library)
{
    for (const SpeakerSystemDescription &system : library.speakerSystems()) {
        if (!system.isCategory3Or4())
            continue;
        // A component counts as used when the system lists it as available or when one of its
        // setups contains it; either is enough.
        if (system.availableComponentIds().contains(componentId))
            return true;
        for (const ClusterSetup &setup : system.setups) {
            for (const ClusterSetupElement &element : setup.elements) {
                if (element.componentId == componentId)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

// Loading, starting the builds and testing the presets happen before this returns. Comparing with
// the installed definitions waits until the builds have ended, in finish. Any return after a build
// was started must call keepLibraryWhileBuilding first, since running builds still refer to the
// private library.
QFuture<SpeakerLibraryModel::VerifyResult> SpeakerLibraryModel::verifyDsd(const QString &path)
{
    std::shared_ptr<SpeakerLibrary> library;
    // Builds of measurements that were started; the private library lives
    // until every one of them has settled, whatever the verification gives.
    std::vector<QFuture<Pxa::CompositeRadiator>> builds;
    // Ends with the first failing build, so a broken measurement is reported without waiting for
    // the rest. The combined future in keepLibraryWhileBuilding is made with true instead, because
    // it has to outlast every build.
    Pxa::CombinedFuture wait(false);
    // Captures library and builds by reference, so it may only be called while verifyDsd is
    // running. It covers the builds started up to the call.
    auto keepLibraryWhileBuilding = [this, &library, &builds]() {
        if (builds.empty())
            return;
        Pxa::CombinedFuture all(true);
        for (const QFuture<Pxa::CompositeRadiator> &build : builds)
            all.add(this, build);
        // Both callbacks hold a copy of the shared pointer, so the library outlives this function
        // even when the caller drops the result at once.
        std::shared_ptr<SpeakerLibrary> kept = library;
        Pxa::observeFuture<void>(
            this, all.future(), [kept](const QFuture<void> &) {}, [kept]() {});
    };

    try {
        // A separate library keeps the new file's definitions apart from the installed ones; both
        // use the same registry.
        library = std::make_shared<SpeakerLibrary>(m_registry, nullptr);

        SpeakerLibrary::LoadResult loaded;
        QString problem;
        // A file that failed to load hands out no library, so verifyFile reports no entries for
        // it.
        if (const std::optional<Orv::DsdFileState> failed = verifyLoad(*library, path, &loaded, &problem))
            return finishedVerification(*failed, nullptr, problem);
        const QString dsdId = loaded.id;
        qCDebug(lcDefinitions).noquote() << "Verifying" << path << "(" << dsdId << "," << loaded.vendor << ") ...";
        if (!loaded.vendor.isSet())
            return finishedVerification(Orv::Incompatible, library,
                                        QStringLiteral("The definition %1 names no vendor id.").arg(dsdId));

        // The replaceable test is used when one was set, otherwise the standard one.
        const SpeakerDspSettingTest dspSettingTest =
            m_dspSettingTest ? m_dspSettingTest : SpeakerDspSettingTest(testSpeakerDspSetting);
        for (auto it = library->components().cbegin(); it != library->components().cend(); ++it) {
            if (!it.value())
                continue;
            // The library's own description: its builds refer to it until
            // they have settled.
            const SpeakerComponentDescription &component = *it.value();
            QFuture<Pxa::CompositeRadiator> build;
            QString problem;
            if (const std::optional<Orv::DsdFileState> failed = verifyStartBuild(component, &build, &problem)) {
                // Builds of earlier components may still be running. If the third component cannot
                // start, the first two still need the library after this return.
                keepLibraryWhileBuilding();
                return finishedVerification(*failed, library, problem);
            }
            // Kept in two places: builds is used to hold the library and later to find the build
            // that failed, wait tells when to go on.
            builds.push_back(build);
            wait.add(this, build);
            // Such settings are only reported in the log; they do not change the outcome of the
            // verification.
            if (!verifyBeamSystemUses(component.componentId(), *library)) {
                for (size_t k = 0; k < component.dspDefinitions().size(); ++k)
                    qCWarning(lcDefinitions).noquote()
                        << "Unable to test settings for DSP on" << component.componentId()
                        << "as there's not Beamsteering system defined for the component";
            }
        }
        // Each system with a processor of its own, with each of its own
        // filter sets: the same check as the build of a definition runs.
        if (const std::optional<SystemPresetFailure> failure =
                systemPresetFailure(*library, m_registry, dspSettingTest)) {
            // The same line goes to the log and into the result, so both name the same cause.
            const QString line = systemPresetFailureLine(*failure);
            qCDebug(lcDefinitions).noquote() << line;
            keepLibraryWhileBuilding();
            return finishedVerification(
                failure->kind == SystemPresetFailure::Incompatible ? Orv::Incompatible : Orv::Unreadable, library, line);
        }

        if (!library->verifyExtraPresetLibs()) {
            keepLibraryWhileBuilding();
            return finishedVerification(
                Orv::Unreadable, library,
                QStringLiteral("An extra preset library of %1 failed its hash or version check.").arg(dsdId));
        }

        const DsdInfo newInfo = library->entry(dsdId).info;
        // Copies of this object share one future: the callbacks below complete or cancel the same
        // one that is returned at the end.
        Pxa::DeferredFuture<VerifyResult> result;
        // A verification whose model is gone ends canceled: nobody waits for
        // it forever.
        auto modelGone = std::make_shared<QMetaObject::Connection>();
        *modelGone = connect(this, &QObject::destroyed, [result]() mutable { result.cancel(); });
        auto finish = [this, dsdId, library, newInfo, builds, result, modelGone](bool waitCanceled) mutable {
            // Comes first, so that destroying the model later cannot cancel a result that was
            // already delivered.
            disconnect(*modelGone);
            try {
                if (waitCanceled) {
                    // A measurement that failed on its worker: the file could
                    // not be checked, whatever else it passed.
                    QString failure;
                    // The wait says only that some build failed, so the builds are searched for
                    // the first one that has ended canceled. Others may still be running and are
                    // passed over.
                    for (const QFuture<Pxa::CompositeRadiator> &build : builds) {
                        if (build.isFinished() && build.isCanceled()) {
                            failure = verifyFailureTextOf(build);
                            break;
                        }
                    }
                    // A build canceled without an exception has no text of its own and gets the
                    // general wording.
                    const QString problem =
                        QStringLiteral("Measurement unreadable: ")
                        + (failure.isEmpty() ? QStringLiteral("the measurement could not be built") : failure);
                    qCDebug(lcDefinitions).noquote() << problem;
                    VerifyResult unreadable;
                    unreadable.state = Orv::Unreadable;
                    unreadable.library = library;
                    unreadable.problem = problem;
                    result.complete(unreadable);
                    return;
                }
                // The comparison happens here and not at the start, so it uses the definitions
                // installed at the time the measurements are done.
                result.complete(finishVerification(dsdId, library, newInfo));
            } catch (...) {
                // finish runs from the event loop, where an exception has no caller to reach.
                // Completing the result here also keeps whoever waits for it from waiting forever.
                const QString problem = verifyCurrentExceptionText();
                qCWarning(lcDefinitions).noquote() << "Verifying" << dsdId << "failed:" << problem;
                VerifyResult unreadable;
                unreadable.state = Orv::Unreadable;
                unreadable.library = library;
                unreadable.problem = problem;
                result.complete(unreadable);
            }
        };
        if (builds.empty()) {
            // Nothing to wait for: the result still comes in a later turn.
            QMetaObject::invokeMethod(this, [finish]() mutable { finish(false); }, Qt::QueuedConnection);
        } else {
            // The wait ends canceled as soon as one build fails; the others
            // keep the library until they have settled.
            keepLibraryWhileBuilding();
            // Either callback calls finish; the flag tells whether the wait succeeded (false) or
            // was canceled by a failed build (true).
            Pxa::observeFuture<void>(
                this, wait.future(), [finish](const QFuture<void> &) mutable { finish(false); },
                [finish]() mutable { finish(true); });
        }
        return result.future();
    } catch (...) {
        // Anything else (a standard exception, memory) must not reach the
        // event loop: the file simply could not be checked.
        const QString problem = verifyCurrentExceptionText();
        qCWarning(lcDefinitions).noquote() << "Verifying" << path << "failed:" << problem;
        // If making the library itself failed, library is null here, but then no build was started
        // and the call does nothing.
        keepLibraryWhileBuilding();
        return finishedVerification(Orv::Unreadable, library, problem);
    }
}

QVector<SpeakerLibraryModel::PresetConflict> SpeakerLibraryModel::presetConflicts(
    const QString &dsdId, const SpeakerLibrary &privateLibrary) const
{
    QVector<PresetConflict> conflicts;
    // A definition without a preset list gives an empty list here and so no conflicts.
    const QVector<Pxa::XoverPresetInfoList::Key> newKeys =
        verifyFlatKeys(privateLibrary.xoverPresetInfoLists().value(dsdId));
    if (newKeys.isEmpty())
        return conflicts;
    // A QMap is walked in ascending key order, which gives the ascending installed ids.
    const QMap<QString, Pxa::XoverPresetInfoList> installed = m_library->xoverPresetInfoLists();
    for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
        // The installed definition of the same id would be replaced by the new one, so sharing
        // presets with it is no conflict.
        if (it.key() == dsdId)
            continue;
        const QVector<Pxa::XoverPresetInfoList::Key> installedKeys = verifyFlatKeys(it.value());
        // The installed definition is the outer loop, so findings are grouped by it, and a preset
        // that two definitions provide is listed twice. With new keys k1 and k2, A providing k2
        // and B providing both, the result is k2 from A, k1 from B, k2 from B.
        for (const Pxa::XoverPresetInfoList::Key &key : newKeys) {
            if (installedKeys.contains(key)) {
                PresetConflict conflict;
                conflict.presetKey = key.productLineId + QLatin1Char('.') + key.speakerComponentId
                    + QLatin1Char('.') + key.presetId;
                conflict.installedDsdId = it.key();
                conflicts.append(conflict);
            }
        }
    }
    return conflicts;
}

SpeakerLibraryModel::VerifyResult SpeakerLibraryModel::finishVerification(
    const QString &dsdId, const std::shared_ptr<SpeakerLibrary> &privateLibrary, const DsdInfo &newInfo) const
{
    VerifyResult result;
    result.library = privateLibrary;
    // Conflicts are reported beside the state and do not change it: a definition that is not
    // installed yet is Okay even with conflicts.
    if (privateLibrary)
        result.conflicts = presetConflicts(dsdId, *privateLibrary);
    qCDebug(lcDefinitions).noquote() << "DSD verification successful," << result.conflicts.size() << "conflicts";
    const auto installed = m_library->entries().constFind(dsdId);
    if (installed == m_library->entries().constEnd()) {
        result.state = Orv::Okay;
        return result;
    }
    const DsdInfo &old = installed->info;
    qCDebug(lcDefinitions).noquote() << "v" << old.version << "installed, new dsd v" << newInfo.version;
    // An installed definition that is not complete counts as older whatever its version. With a
    // new version 5, a complete installed 5 gives ReplacesEqualVersion, a complete 6
    // ReplacesNewerVersion, and a complete 4 or an incomplete 6 ReplacesOlderVersion.
    if (old.complete && old.version >= newInfo.version)
        result.state = old.version > newInfo.version ? Orv::ReplacesNewerVersion : Orv::ReplacesEqualVersion;
    else
        result.state = Orv::ReplacesOlderVersion;
    return result;
}

QFuture<ScenarioSpeakerLibrary::VerifyResult> SpeakerLibraryModel::verifyFile(const QString &path)
{
    // Shared by the two callbacks and the returned future, so whichever callback runs settles what
    // the caller holds.
    Pxa::DeferredFuture<ScenarioSpeakerLibrary::VerifyResult> mapped;
    auto map = [mapped](const QFuture<VerifyResult> &done) mutable {
        // A future that finished without a result has nothing to translate, and calling result()
        // on it would not be valid; the caller sees a canceled future instead.
        if (done.resultCount() == 0) {
            mapped.cancel();
            return;
        }
        const VerifyResult verified = done.result();
        ScenarioSpeakerLibrary::VerifyResult result;
        result.state = int(verified.state);
        result.problem = verified.problem;
        // The library is null when the file could not be loaded; the state and the problem text
        // are still passed on. A file that was loaded but failed a later test still lists its
        // entries.
        if (verified.library) {
            for (const SpeakerLibrary::DsdEntry &entry : verified.library->entries())
                result.entries.append(verifyEntryOf(entry.info, *verified.library));
        }
        for (const PresetConflict &conflict : verified.conflicts)
            result.findings.append({conflict.kind, conflict.presetKey, conflict.installedDsdId});
        mapped.complete(result);
    };
    const QFuture<VerifyResult> verification = verifyDsd(path);
    // The observer also runs for a verification that had already finished with an early failure,
    // so both cases take the same path.
    Pxa::observeFuture<VerifyResult>(
        this, verification, map, [mapped]() mutable { mapped.cancel(); });
    return mapped.future();
}

ScenarioSpeakerLibrary::Entry SpeakerLibraryModel::installedEntry(const QString &dsdId) const
{
    // An id that is not installed gives a default entry with an empty id. Otherwise the entry is
    // built the same way as in verifyFile, so a scenario can compare a new file with the installed
    // definition field by field.
    const auto installed = m_library->entries().constFind(dsdId);
    if (installed == m_library->entries().constEnd())
        return {};
    return verifyEntryOf(installed->info, *m_library);
}

} // namespace Pxl
