# Runs as a script when CTest starts (through the include file that `tovrin_add_test_suites` writes):
# lists the executable's tests and adds one CTest test per suite, which runs the suite's tests in one
# process. The list is made again only when the executable is newer than it.
#
# Variables: EXECUTABLE, SUITES_FILE, LABELS, ENVIRONMENT, TIMEOUT.

if(NOT EXISTS "${SUITES_FILE}" OR "${EXECUTABLE}" IS_NEWER_THAN "${SUITES_FILE}")
    execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE listing_errors
        RESULT_VARIABLE listed
        TIMEOUT 60)
    get_filename_component(executable_name "${EXECUTABLE}" NAME)
    if(NOT listed EQUAL 0)
        # A test that fails with the reason, rather than no tests at all.
        set(content "add_test([==[${executable_name}_lists_its_tests]==] [==[${EXECUTABLE}]==] --gtest_list_tests)\n")
    else()
        set(content "")
        string(REPLACE "\n" ";" lines "${listing}")
        foreach(line IN LISTS lines)
            # Suites start at the line's beginning and end with a dot; tests are indented under them.
            if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
                set(suite "${CMAKE_MATCH_1}")
                string(APPEND content
                    "add_test([==[${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
                    "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${LABELS}]==]"
                    " ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT})\n")
            endif()
        endforeach()
    endif()
    file(WRITE "${SUITES_FILE}" "${content}")
endif()
include("${SUITES_FILE}")
