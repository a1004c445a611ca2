/*
 * Sets the sanitizers' default options from build-time macros and passes the command line to the
 * shared test runner.
 */
#include "support/TestRunner.h"

TOVRIN_ASAN_DEFAULT_OPTIONS(TOVRIN_ASAN_OPTIONS ":" TOVRIN_TEST_ASAN_OPTIONS)
extern "C" const char* __ubsan_default_options() {
    return TOVRIN_TEST_UBSAN_OPTIONS;
}
extern "C" const char* __lsan_default_options() {
    return TOVRIN_TEST_LSAN_OPTIONS;
}

int main(int argc, char** argv) {
    return tovrin::test::runTests(argc, argv);
}
