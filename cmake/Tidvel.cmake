# Helpers that keep every target's sources in its own folder: a library is the .cpp files of
# one folder, a test executable is the *Test.cpp files of one folder under tests/.

include_guard(GLOBAL)

# tidvel_library(NAME <target> DIR <folder> [RECURSE] [EXCLUDE_REGEX <re>] [LIBS <deps...>])
function(tidvel_library)
    cmake_parse_arguments(L "RECURSE" "NAME;DIR;EXCLUDE_REGEX;INCLUDE_REGEX" "LIBS" ${ARGN})
    if(L_RECURSE)
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${L_DIR}/*.cpp")
    else()
        file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${L_DIR}/*.cpp")
    endif()
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    if(L_EXCLUDE_REGEX)
        list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE_REGEX}")
    endif()
    if(L_INCLUDE_REGEX)
        list(FILTER srcs INCLUDE REGEX "${L_INCLUDE_REGEX}")
    endif()
    if(srcs)
        add_library(${L_NAME} STATIC ${srcs})
        target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${L_NAME} PUBLIC ${L_LIBS} tidvel_warnings)
    else()
        add_library(${L_NAME} INTERFACE)
        target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${L_NAME} INTERFACE ${L_LIBS})
    endif()
endfunction()

# tidvel_test(DIR <folder under tests/> [LIBS <deps...>] [LABELS <labels...>] [OWN_MAIN])
# Builds one executable from the folder's *Test.cpp files and registers its cases with CTest.
# Without OWN_MAIN the executable uses tests/support/TestMain.cpp, which drains the main queue
# on the test thread.
function(tidvel_test)
    cmake_parse_arguments(T "OWN_MAIN" "DIR" "LIBS;LABELS;PROPERTIES" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${T_DIR}/*.cpp")
    if(NOT srcs)
        return()
    endif()
    string(REPLACE "/" "_" name "test_${T_DIR}")
    string(REPLACE "-" "_" name "${name}")
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${T_LIBS} tidvel_test_support GTest::gmock tidvel_warnings)
    if(NOT T_OWN_MAIN)
        target_link_libraries(${name} PRIVATE tidvel_test_main)
    endif()
    set(labels ${T_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TIDVEL_BUILD_DIR=${PROJECT_BINARY_DIR}" ${T_PROPERTIES})
endfunction()
