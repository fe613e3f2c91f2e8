/*
 * Prints the version and a note that the program is unfinished, then exits with success.
 */
#include "platform/PlatformPaths.h"

#include <cstdio>

int main()
{
    std::printf("Tandor Virazov %s\n", Platform::VersionString());
    std::printf("The program is not complete yet: its window and front panel are still being built.\n"
                "The libraries and their tests build and run; see README.md.\n");
    return 0;
}
