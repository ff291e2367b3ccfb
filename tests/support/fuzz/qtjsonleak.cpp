// Linked into every fuzz target whose inputs reach Qt's JSON parser
// (halcyra_add_fuzz with QT_JSON).
//
// Qt 5.15's JSON parser leaks the earlier value of a duplicated key when that
// value is an object or array ({"o": [1], "o": null}). The target's own
// QJsonDocument::fromJson below takes the place of Qt's (the libraries are
// linked statically, so every caller in the target reaches this one) and
// calls Qt's with leak checking off for what the parser allocates; every
// other leak still ends the run.
//
// A suppression naming QJsonDocument::fromJson cannot do this: Qt is built
// without frame pointers, so only the slow unwinder on every allocation
// reaches that frame (a fraction of the executions per second), and a
// document nested deeper than the kept stack still escaped it.
//
// Without AddressSanitizer (the seeds replayed as tests) nothing is replaced.
#if defined(__SANITIZE_ADDRESS__)
#define HALCYRA_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALCYRA_LEAK_CHECKS 1
#endif
#endif

#ifdef HALCYRA_LEAK_CHECKS
#include <QJsonDocument>

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>

QJsonDocument QJsonDocument::fromJson(const QByteArray &json, QJsonParseError *error)
{
    using Parse = QJsonDocument (*)(const QByteArray &, QJsonParseError *);
    static const Parse qtParse = [] {
        void *symbol = dlsym(RTLD_NEXT, "_ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");
        if (!symbol) {
            std::fprintf(stderr, "Qt's QJsonDocument::fromJson not found: %s\n", dlerror());
            std::abort();
        }
        return reinterpret_cast<Parse>(symbol);
    }();
    __lsan::ScopedDisabler parserAllocations;
    return qtParse(json, error);
}

#endif // HALCYRA_LEAK_CHECKS
