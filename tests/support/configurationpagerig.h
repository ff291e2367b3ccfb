#pragma once

// What the tests of the designer's configuration pages share: a working
// project whose first preset row is being edited, a page of the given class
// over it, laid out and shown as the designer window would, and the copy of
// the page's settings to another preset row through its copy menu.

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QtTest/QtTest>

#include <memory>

#include "pxa/preset/dpreset.h"
#include "pxl/db/presetlistsqlmodel.h"
#include "support/designerrig.h"

template <class Page>
struct ConfigurationPageRig
{
    // With a device type other than 0 the project switches to it first and
    // starts anew, so that its preset is one of that type.
    explicit ConfigurationPageRig(int deviceTypeId = 0)
    {
        if (deviceTypeId != 0) {
            designer.manager->switchDeviceType(deviceTypeId);
            designer.manager->clearProject();
        }
        designer.manager->setWorkingPresetAddr(Zor::DesignerPresetAddr(nullptr, 0));
    }

    Pxa::DPreset *preset() const { return designer.manager->workingPreset(); }

    // Builds the page; edits of the preset made before are what it shows first.
    Page &open(int width = 900, int height = 1100)
    {
        page = std::make_unique<Page>(designer.manager.get());
        page->setupPage();
        page->resize(width, height);
        page->show();
        exposed = QTest::qWaitForWindowExposed(page.get());
        return *page;
    }

    // Appends a preset row made from the preset (the working one when null); its row.
    int addPresetRow(const QString &name, const Pxa::DPreset *from = nullptr)
    {
        Pxl::PresetListSqlModel *list = designer.database->presetModel();
        list->appendEmptyRow();
        if (!list->addPreset(name, from ? *from : *preset()))
            return -1;
        return list->rowCount() - 1;
    }

    // Opens the copy menu as its button would and triggers the entry of the
    // row's name; false when there is no such enabled entry.
    bool copyToRowNamed(const QString &name)
    {
        QMenu *menu = page->copyMenu();
        QMetaObject::invokeMethod(menu, "aboutToShow");
        for (QAction *action : menu->actions()) {
            if (action->text() == name && action->isEnabled()) {
                action->trigger();
                return true;
            }
        }
        return false;
    }

    DesignerRig designer;
    std::unique_ptr<Page> page;
    // Whether the shown page was exposed in time.
    bool exposed = false;
};
