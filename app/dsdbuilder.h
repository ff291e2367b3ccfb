#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace Pxl {
class DCRUniversal;
} // namespace Pxl

namespace Ovu {

// The speaker definition builder of the "dsdgen" script: the sources of a
// definition (SPEAKERLIBDIR/<name>.json and the folder SPEAKERLIBDIR/<name>,
// balloon folders under BALLOONDIR) are gathered in a working folder below a
// folder named "dsd_forge", zipped into "<name>.building" in the current
// folder, checked as "<name>.validating" and left as "<name>.hysd" or
// "<name>.broken". Older results are kept under " (old)" names.

// 0 built and checked, 2 the build failed, 3 the check failed; for 2 and 3
// *reason (when given) is the failure as the log has it.
int generateDsd(const QString &workingFolder, Pxl::DCRUniversal *registry, QString *reason = nullptr);
// Throws Pxa::Exception with the reason on every failure.
void buildDsdArchive(const QString &workingFolder, const QString &target);
// 0 when the install's own check passes the archive (read into a library of
// nothing installed, so that only the file decides), else 3 with the
// check's reason in *reason (when given).
int validateDsd(const QString &archivePath, Pxl::DCRUniversal *registry, QString *reason = nullptr);

void copyDirectory(const QString &source, const QString &destination, bool overwrite);
void writeEncryptedDescription(const QString &source, const QString &target);
void renameKeepingOld(const QString &from, const QString &to);
QStringList balloonFolders(const QString &descriptionPath);
QDir directoryFromEnvironment(const char *variable);

} // namespace Ovu
