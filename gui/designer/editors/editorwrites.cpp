/*
 * Calls the write synchronously and turns a std::exception into a log line, a critical box and
 * false; an exception of any other type still reaches the caller.
 */
#include "designer/editors/editorwrites.h"

#include <exception>

#include "common/core/logcategories.h"
#include "common/prompt/prompter.h"

bool runEditorWrite(QWidget *parent, const QString &actionTitle, const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        qCWarning(PxaGui::lcEditors).noquote() << actionTitle << "refused:" << reason;
        PxaGui::Prompter::critical(parent, actionTitle, reason);
        return false;
    }
}
