# Runs as a script when CTest starts (through the include file that `tovrin_add_test_suites` writes):
# lists the executable's tests and adds CTest tests that run them suite by suite, one process each.
# A suite of more than CHUNK tests is split into parts ("Suite/part1", ...) of at most CHUNK tests,
# so that CTest can spread a long suite over the cores. ISOLATED names suites ("Suite") and tests
# ("Suite.Test") that need a process of their own: each of their tests is a CTest test alone in its
# process ("Suite.Test"). With GROUP, whole suites that follow one another share a process until it
# holds at least GROUP tests ("FirstSuite..LastSuite"; a suite alone keeps its name): a process's
# start and end under the sanitizers cost more than most suites of short tests. The list is made
# again only when the executable (or this script, or the file with the variables) is newer than it.
#
# Variables: EXECUTABLE, SUITES_FILE, LABELS, ENVIRONMENT, TIMEOUT, CHUNK (0: whole suites),
# GROUP (0: a process per suite), ISOLATED (suite and test names).

if(NOT EXISTS "${SUITES_FILE}" OR "${EXECUTABLE}" IS_NEWER_THAN "${SUITES_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_FILE}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_FILE}")
    execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE listing_errors
        RESULT_VARIABLE listed
        TIMEOUT 60)
    get_filename_component(executable_name "${EXECUTABLE}" NAME)
    set(content "")
    function(add_suite_test name filter)
        string(APPEND content
            "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
            "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABELS}]==]"
            " ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT})\n")
        set(content "${content}" PARENT_SCOPE)
    endfunction()
    # The tests of one suite, gathered while the listing is read.
    function(add_suite suite tests)
        list(FIND ISOLATED "${suite}" whole_suite_isolated)
        set(grouped "")
        foreach(test IN LISTS tests)
            list(FIND ISOLATED "${suite}.${test}" test_isolated)
            if(whole_suite_isolated GREATER -1 OR test_isolated GREATER -1)
                add_suite_test("${suite}.${test}" "${suite}.${test}")
            else()
                list(APPEND grouped "${test}")
            endif()
        endforeach()
        list(LENGTH tests count)
        list(LENGTH grouped grouped_count)
        if(grouped_count EQUAL 0)
        elseif(CHUNK GREATER 0 AND grouped_count GREATER CHUNK)
            math(EXPR parts "(${grouped_count} + ${CHUNK} - 1) / ${CHUNK}")
            # Parts of nearly equal size.
            math(EXPR size "(${grouped_count} + ${parts} - 1) / ${parts}")
            set(part 1)
            set(filter "")
            set(taken 0)
            foreach(test IN LISTS grouped)
                list(APPEND filter "${suite}.${test}")
                math(EXPR taken "${taken} + 1")
                if(taken EQUAL size)
                    list(JOIN filter ":" joined)
                    add_suite_test("${suite}/part${part}" "${joined}")
                    math(EXPR part "${part} + 1")
                    set(filter "")
                    set(taken 0)
                endif()
            endforeach()
            if(filter)
                list(JOIN filter ":" joined)
                add_suite_test("${suite}/part${part}" "${joined}")
            endif()
        elseif(grouped_count EQUAL count AND GROUP GREATER 0)
            # Whole suites gather until the process has enough tests.
            if(NOT group_first)
                set(group_first "${suite}")
            endif()
            set(group_last "${suite}")
            list(APPEND group_filter "${suite}.*")
            math(EXPR group_count "${group_count} + ${count}")
            if(group_count GREATER_EQUAL GROUP)
                add_group_test()
            endif()
        elseif(grouped_count EQUAL count)
            add_suite_test("${suite}" "${suite}.*")
        else()
            list(TRANSFORM grouped PREPEND "${suite}.")
            list(JOIN grouped ":" joined)
            add_suite_test("${suite}" "${joined}")
        endif()
        set(content "${content}" PARENT_SCOPE)
        set(group_first "${group_first}" PARENT_SCOPE)
        set(group_last "${group_last}" PARENT_SCOPE)
        set(group_filter "${group_filter}" PARENT_SCOPE)
        set(group_count "${group_count}" PARENT_SCOPE)
    endfunction()
    # The suites gathered so far, as one CTest test.
    macro(add_group_test)
        if(group_filter)
            list(JOIN group_filter ":" joined)
            if(group_first STREQUAL group_last)
                add_suite_test("${group_first}" "${joined}")
            else()
                add_suite_test("${group_first}..${group_last}" "${joined}")
            endif()
        endif()
        set(group_first "")
        set(group_last "")
        set(group_filter "")
        set(group_count 0)
    endmacro()
    if(NOT GROUP)
        set(GROUP 0)
    endif()
    set(group_first "")
    set(group_last "")
    set(group_filter "")
    set(group_count 0)

    if(NOT listed EQUAL 0)
        # A test that fails with the reason, rather than no tests at all.
        set(content "add_test([==[${executable_name}_lists_its_tests]==] [==[${EXECUTABLE}]==] --gtest_list_tests)\n")
    else()
        string(REPLACE "\n" ";" lines "${listing}")
        set(suite "")
        set(tests "")
        foreach(line IN LISTS lines)
            # Suites start at the line's beginning and end with a dot; tests are indented under them
            # (a parameterised one followed by a comment).
            if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
                if(suite)
                    add_suite("${suite}" "${tests}")
                endif()
                set(suite "${CMAKE_MATCH_1}")
                set(tests "")
            elseif(line MATCHES "^  +([A-Za-z0-9_/]+)")
                list(APPEND tests "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        if(suite)
            add_suite("${suite}" "${tests}")
        endif()
        add_group_test()
    endif()
    file(WRITE "${SUITES_FILE}" "${content}")
endif()
include("${SUITES_FILE}")
