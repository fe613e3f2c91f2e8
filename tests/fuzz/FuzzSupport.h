#pragma once

// What every fuzz target of this folder shares. Each target is one source file named
// <Reader>Fuzz.cpp that defines LLVMFuzzerTestOneInput (and may call Quiet from
// LLVMFuzzerInitialize); cmake/Fuzz.cmake builds it as fuzz_<Reader>Fuzz, and scripts/fuzz
// runs it, seeded from corpus/<Reader>Fuzz/ when that folder exists. A new file format adds
// its target by adding one such file and a line naming the folders it links to the table in
// cmake/Fuzz.cmake.

#include <cstdlib>
#include <iostream>
#include <string>

#include <stdlib.h>

namespace FuzzSupport
{
    // A home and a data folder of the target's own, so no reader touches the real ones, and
    // the readers' own messages (on std::cout and std::cerr) silenced: the fuzzer's and the
    // sanitizers' reports still reach standard error.
    inline void Quiet()
    {
        char home[] = "/tmp/tandor-fuzz-XXXXXX";
        if (mkdtemp(home) != nullptr)
            setenv("HOME", home, 1);
        setenv("LADSPA_PATH", home, 1);
        std::cout.setstate(std::ios::badbit);
        std::cerr.setstate(std::ios::badbit);
    }
}
