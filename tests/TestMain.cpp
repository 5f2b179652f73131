#include "WinMain.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Tests run headless, also when CTest lists them at build time.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // One Qt application for the whole run; every test makes its own application object.
    CGuiSession session(argv[0]);
    return RUN_ALL_TESTS();
}
