#pragma once

class QSaveFile;

namespace Pxa {

// Commits a save file with its buffer flushed first: a write that the disk
// cuts short fails here rather than leaving a cut-off file behind a commit
// that reports success. False when either step fails; the target then keeps
// what it held.
bool commitSaveFile(QSaveFile &file);

} // namespace Pxa
