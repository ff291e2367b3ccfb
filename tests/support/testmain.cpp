#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, HalcyraTest::Runner> &runners()
{
    static std::map<std::string, HalcyraTest::Runner> r;
    return r;
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s TestClass [Qt Test options and functions]\ntest classes:\n", program);
    for (const auto &r : runners())
        std::fprintf(stderr, "  %s\n", r.first.c_str());
    return 2;
}

} // namespace

HalcyraTest::Registration::Registration(const char *className, Runner runner)
{
    runners()[className] = runner;
}

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return usage(argv[0]);
    const auto it = runners().find(argv[1]);
    if (it == runners().end()) {
        std::fprintf(stderr, "%s: no test class %s\n", argv[0], argv[1]);
        return usage(argv[0]);
    }
    // The class name is the executable's argument, not Qt Test's.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    argv[argc] = nullptr;
    // A home folder of the process: QStandardPaths' test folders, the data
    // folder with its start-up markers and the working projects lie under it,
    // so tests that run at the same time and share an application name never
    // see each other's files.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/halcyra-test-home-XXXXXX"));
    if (home.isValid())
        setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    // Tests read scripts and fixtures from the source tree: CTest names it in
    // HALCYRA_SOURCE_DIR, and a test run by hand finds the tree the build was
    // configured from.
    const char *sourceDir = std::getenv("HALCYRA_SOURCE_DIR");
    if (!sourceDir || !*sourceDir)
        setenv("HALCYRA_SOURCE_DIR", HALCYRA_CONFIGURED_SOURCE_DIR, 1);
    return it->second(argc, argv);
}
