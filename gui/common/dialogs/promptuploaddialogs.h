#pragma once

#include <functional>

#include "pxl/upload/uploaddialogs.h"

class QDialog;

namespace PxaGui {

// The upload questions as the program shows them: boxes through the
// prompter, the duplicates dialog through a runner (exec() unless replaced;
// on a platform without a screen it is cancelled, as nobody could answer it).
class PromptUploadDialogs : public Pxl::UploadDialogs
{
public:
    using DialogRunner = std::function<int(QDialog *)>;

    explicit PromptUploadDialogs(const DialogRunner &runner = DialogRunner());

    void setRunner(const DialogRunner &runner) { m_runner = runner; }

    bool confirm(QObject *parent, Icon icon, const QString &title, const QString &richText,
                 const QString &acceptText) override;
    void tell(QObject *parent, Icon icon, const QString &title, const QString &text, bool closeButton,
              bool richText) override;
    Pxl::XoverDuplicatesChoice chooseDuplicates(QObject *parent, const Pxa::XoverPresetInfoList &projectList,
                                                const QVector<Pxl::XoverDuplicatePair> &duplicates,
                                                const QString &deviceName) override;

private:
    DialogRunner m_runner;
};

} // namespace PxaGui
