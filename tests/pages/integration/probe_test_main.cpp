// The main of a test that drives the application through a probe: after gtest's flags,
// `<probe> <artefact folder>`. Built a second time for the tests of a German system with the
// application's folders in HOME.
#include <gtest/gtest.h>

#include "pages/integration/main_page_app.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!morvi::test::take_probe_arguments(argc, argv)) {
        return 2;
    }
#ifdef MORVI_GERMAN_SYSTEM
    morvi::test::speak_german_with_folders_in_home();
#endif
    return RUN_ALL_TESTS();
}
