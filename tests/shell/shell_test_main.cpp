// Window tests run inside the configurator's own application object, so an
// error no window handles reaches its general error handler as in the program.
#include "UApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) // ctest lists the cases: no display, no application
        return RUN_ALL_TESTS();
    TKolvex_Application app(argc, argv);
    return RUN_ALL_TESTS();
}
