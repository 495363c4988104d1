# The layering rules read off the include lines, run as a test:
#   cmake -DSOURCE_DIR=<tree> -P IncludeRules.cmake
# - The core of app/ (every file under app/ that lies under no folder named Controller or View)
#   includes no Qt header, no appkit header but the plain value records, and no screen file.
# - Nothing in app/ includes <sys/...> or <unistd.h>: system calls go through platform/.
# - Nothing in Warden/ or Courier/ includes Qt.
# Each broken rule is one line "<file>: <include> (<rule>)"; any makes the script fail.

cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P IncludeRules.cmake")
endif()

# The rule that tells a screen file from a core file, as the build uses it.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Tidvel.cmake)
# The appkit headers that hold plain values, which the core may use.
set(appkit_values AttributedString Color Font Geometry)

set(broken 0)
function(report file include rule)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    message("${shown}: ${include} (${rule})")
    set(broken 1 PARENT_SCOPE)
endfunction()

# The headers a file includes, one per list entry.
function(includes_of file out)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(found)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" header "${line}")
        list(APPEND found "${header}")
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE app_all ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.hpp)
tidvel_split_screens(${SOURCE_DIR}/app "${app_all}" app_core app_screens)
list(REMOVE_ITEM app_core ${SOURCE_DIR}/app/main.cpp)
foreach(file IN LISTS app_core)
    includes_of(${file} headers)
    foreach(header IN LISTS headers)
        if(header MATCHES "^Q")
            report(${file} ${header} "the core includes no Qt")
        elseif(header MATCHES "^app/(.*/)?(Controller|View)/")
            report(${file} ${header} "the core includes no screen")
        elseif(header MATCHES "^platform/appkit/([A-Za-z]+)\\.hpp$")
            if(NOT CMAKE_MATCH_1 IN_LIST appkit_values)
                report(${file} ${header} "the core includes no appkit widget")
            endif()
        endif()
    endforeach()
endforeach()

foreach(file IN LISTS app_all)
    includes_of(${file} headers)
    foreach(header IN LISTS headers)
        if(header MATCHES "^sys/" OR header STREQUAL "unistd.h")
            report(${file} ${header} "app/ calls the system through platform/")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE services ${SOURCE_DIR}/Warden/*.cpp ${SOURCE_DIR}/Warden/*.hpp ${SOURCE_DIR}/Courier/*.cpp
     ${SOURCE_DIR}/Courier/*.hpp)
foreach(file IN LISTS services)
    includes_of(${file} headers)
    foreach(header IN LISTS headers)
        if(header MATCHES "^Q")
            report(${file} ${header} "the services include no Qt")
        endif()
    endforeach()
endforeach()

if(broken)
    message(FATAL_ERROR "include rules broken")
endif()
