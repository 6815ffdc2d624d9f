#pragma once
// A test case that needs what only the Linux build has (ports that
// pseudo-terminals publish as links, /bin/sh as a stand-in program, an X
// server) skips itself on Windows and says why; scripts/test-windows lists
// every such case with its reason.
#include <gtest/gtest.h>

#ifdef _WIN32
#define KOLVEX_LINUX_ONLY(why) GTEST_SKIP() << "Linux only: " << why
#else
#define KOLVEX_LINUX_ONLY(why) static_cast<void>(0)
#endif
