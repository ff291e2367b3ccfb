/*
 * Supplies the warning texts shown before an incompletely loaded custom controller is saved, or
 * opened for editing or cloning. Each of the two functions fills a static structure by position,
 * so the strings must stay in the order incomplete, not in sync, both at once.
 */
#include "manager/cuscon/cusconloadtexts.h"

#include <QCoreApplication>

// Returns a reference to the function's own static object, so it stays valid until the program
// shuts down and needs no copy.
const CusConLoadTexts &CusConLoadTexts::save()
{
    // Filled on the first call with the translators installed at that moment; a language change
    // afterwards does not reach these strings.
    static const CusConLoadTexts texts{
        QCoreApplication::translate(
            "ZorManagerWindow",
            "You are saving an incomplete Custom Controller. It could not be loaded completely, since some of its "
            "devices are not found in the network. Saving is still possible, but the connections to these devices "
            "are lost."),
        QCoreApplication::translate("ZorManagerWindow",
                                    "The values of the Custom Controller you are about to save are not in sync. "
                                    "Therefore, only the definition will be saved."),
        QCoreApplication::translate(
            "ZorManagerWindow",
            "You are saving an incomplete Custom Controller. Both the values and the definition could not be loaded "
            "completely. Saving is still possible, but the values and the connections to the devices that could not "
            "be found are lost.")};
    return texts;
}

const CusConLoadTexts &CusConLoadTexts::edit()
{
    // ZorManagerWindow is the translation context and forms the lookup key together with the
    // English text; after a change to either, the existing translation is no longer found.
    static const CusConLoadTexts texts{
        QCoreApplication::translate(
            "ZorManagerWindow",
            "You are opening an incomplete Custom Controller. It could not be loaded completely, since some of its "
            "devices are not found in the network. Editing is still possible, but the connections to these devices "
            "are lost."),
        QCoreApplication::translate("ZorManagerWindow",
                                    "The values of the Custom Controller you are about to clone are not in sync. "
                                    "Therefore, the clone will be initialised with default values instead."),
        QCoreApplication::translate(
            "ZorManagerWindow",
            "You are opening an incomplete Custom Controller. Both the values and the definition could not be loaded "
            "completely. Editing is still possible, but the values and the connections to the devices that could not "
            "be found are lost.")};
    return texts;
}
