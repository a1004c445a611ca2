# Sorting sources into the libraries, and one test executable per area and label.

# Screens and the interface kit may include QtWidgets; everything else in src/ is core. The sort is
# by folder: the interface kit (`UserInterface/`), the toolkit side of the helper extensions
# (`Categories/UI/`), the router (`Navigation/`) and each subsystem's `Screens/`.
function(tovrin_is_screen_source path out)
    if(path MATCHES "/src/(UserInterface|Categories/UI|Navigation)/" OR path MATCHES "/src/.*/Screens/")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# tovrin_add_test_area(NAME area DIRS dir... [EXCLUDE dir...] LIBS lib... [SOURCES file...]
#                      [ISOLATED suite-or-test...])
# Every *_test.cpp under the directories (but not under the excluded ones) joins one of three
# executables by its suffix: *_integration_test.cpp (label integration), *_ui_test.cpp (label ui),
# otherwise label unit. SOURCES join every executable of the area. CTest runs the tests suite by
# suite, one process per suite (the integration tests' long suites in parts, the unit and screen
# tests' short suites several to a process), except the ISOLATED
# integration suites ("Suite") and tests ("Suite.Test"), each of whose tests has a process of its own.
function(tovrin_add_test_area)
    cmake_parse_arguments(ARG "" "NAME" "DIRS;EXCLUDE;LIBS;SOURCES;ISOLATED" ${ARGN})
    set(unit_sources)
    set(integration_sources)
    set(ui_sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
        foreach(excluded IN LISTS ARG_EXCLUDE)
            list(FILTER found EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
        endforeach()
        foreach(file IN LISTS found)
            if(file MATCHES "_integration_test\\.cpp$")
                list(APPEND integration_sources ${file})
            elseif(file MATCHES "_ui_test\\.cpp$")
                list(APPEND ui_sources ${file})
            else()
                list(APPEND unit_sources ${file})
            endif()
        endforeach()
    endforeach()
    foreach(label IN ITEMS unit integration ui)
        if(${label}_sources)
            set(target ${ARG_NAME}_${label}_tests)
            add_executable(${target} ${${label}_sources} ${ARG_SOURCES})
            target_link_libraries(${target} PRIVATE tovrin_test_support ${ARG_LIBS})
            # One precompiled header for every test executable: each of its own cost a compile
            # and about 200 MB per executable.
            target_precompile_headers(${target} REUSE_FROM tovrin_test_support)
            set_target_properties(${target} PROPERTIES UNITY_BUILD ${TOVRIN_UNITY} UNITY_BUILD_BATCH_SIZE 40)
            if(label STREQUAL "integration")
                # A process's tests share its chat server (each a sandbox of its own); parts of a few
                # tests let CTest spread the long suites over the cores, and short suites share a
                # process (and its chat server's start) up to as many tests.
                tovrin_add_test_suites(${target} LABELS ${label} ENVIRONMENT "${TOVRIN_TEST_ENVIRONMENT}"
                    CHUNK ${TOVRIN_INTEGRATION_SUITE_PART} GROUP ${TOVRIN_INTEGRATION_SUITE_PART}
                    ISOLATED ${ARG_ISOLATED})
            else()
                # Short tests: suites share a process up to a few dozen tests.
                tovrin_add_test_suites(${target} LABELS ${label} ENVIRONMENT "${TOVRIN_TEST_ENVIRONMENT}"
                    GROUP ${TOVRIN_${label}_SUITE_GROUP})
            endif()
        endif()
    endforeach()
endfunction()

# One CTest test per suite of the executable's tests, its tests in one process: a process of their
# own for each of the many short tests cost more than the tests, and each integration test's own
# chat server cost more still. The suites are listed when CTest starts
# (cmake/TovrinTestSuites.cmake), as test discovery does.
# CHUNK: at most that many tests per CTest test (0: whole suites); GROUP: suites that follow one
# another share a process until it holds that many tests (0: a process per suite; a process's start
# and end under the sanitizers cost about 0.7 CPU-s, more than most suites of unit and screen
# tests); ISOLATED: suites ("Suite") and tests ("Suite.Test") each of whose tests runs in a process
# of its own.
set(TOVRIN_INTEGRATION_SUITE_PART 6)
set(TOVRIN_unit_SUITE_GROUP 40)
set(TOVRIN_ui_SUITE_GROUP 20)
function(tovrin_add_test_suites target)
    cmake_parse_arguments(ARG "" "CHUNK;GROUP" "LABELS;ENVIRONMENT;ISOLATED" ${ARGN})
    if(NOT ARG_CHUNK)
        set(ARG_CHUNK 0)
    endif()
    if(NOT ARG_GROUP)
        set(ARG_GROUP 0)
    endif()
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(LABELS [==[${ARG_LABELS}]==])
set(ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
set(TIMEOUT 600)
set(CHUNK ${ARG_CHUNK})
set(GROUP ${ARG_GROUP})
set(ISOLATED [==[${ARG_ISOLATED}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TovrinTestSuites.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Build speed. Every library and test executable precompiles the Qt and standard headers nearly all
# of its sources include, and compiles its sources in unity batches (TOVRIN_UNITY, on by default).
# Sources that cannot share a translation unit say so with SKIP_UNITY_BUILD_INCLUSION.
option(TOVRIN_UNITY "Compile sources in unity batches" ON)
set(TOVRIN_PRECOMPILED_HEADERS
    <algorithm> <functional> <map> <memory> <optional> <vector>
    <QByteArray> <QImage> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QObject>
    <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
    "${PROJECT_SOURCE_DIR}/src/platform/foundation/Error.h"
    "${PROJECT_SOURCE_DIR}/src/platform/promise/Promise.h")

# tovrin_speed_up(target [WIDGETS] [TESTS] [BATCH n])
function(tovrin_speed_up target)
    cmake_parse_arguments(ARG "WIDGETS;TESTS" "BATCH" "" ${ARGN})
    set(headers ${TOVRIN_PRECOMPILED_HEADERS})
    if(ARG_WIDGETS)
        list(APPEND headers <QPainter> <QWidget>)
    endif()
    if(ARG_TESTS)
        list(APPEND headers <gmock/gmock.h> <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    # Large batches: the templates a batch's files share are compiled once per batch.
    if(NOT ARG_BATCH)
        set(ARG_BATCH 24)
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${TOVRIN_UNITY} UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
endfunction()

# moc follows every include of the headers it reads, Qt's own too, though it knows Qt's macros
# without them: given only the project's include folders it writes the same code in a twentieth of
# the time (the 84 headers: 145 CPU-s down to 22). Every target that runs moc runs it so.
function(tovrin_moc_project_includes)
    get_target_property(TOVRIN_MOC Qt6::moc IMPORTED_LOCATION)
    set(wrapper "${PROJECT_BINARY_DIR}/ProjectMoc.sh")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/ProjectMoc.sh.in" "${wrapper}" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(directories "${PROJECT_SOURCE_DIR}")
    while(directories)
        list(POP_FRONT directories dir)
        get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
            endif()
        endforeach()
        get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
    endwhile()
endfunction()
