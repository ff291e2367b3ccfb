#include "support/testmain.h"

#include <cstdio>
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
    return it->second(argc, argv);
}
