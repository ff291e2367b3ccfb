/*
 * Passes the command line to runHalcyra and returns its exit code.
 */
#include "startup.h"

int main(int argc, char **argv)
{
    return runHalcyra(argc, argv);
}
