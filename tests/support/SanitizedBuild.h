#pragma once

// Whether this test program runs under a sanitizer: such a build runs several times slower,
// so bounds that count what a paced thread saw against work of another thread do not hold.

namespace TestSupport
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
}
