# `make run` on a machine without a display: tools/run installs the virtual display when it is
# missing, says so, and the window shows inside it (Tidvel paints its main window and quits,
# through its --first-paint-exit switch). Runs the built bundle on an empty root of its own.
#   cmake -DSOURCE_DIR=<tree> -DBUILD_DIR=<build> -DWORK_DIR=<folder> -P RunWithoutDisplay.cmake
set(root ${WORK_DIR}/run-without-display)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root})

find_program(xvfb_run xvfb-run)
if(NOT xvfb_run)
    # tools/run installs it then, which takes root or sudo without a password.
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND sudo -n true RESULT_VARIABLE no_sudo OUTPUT_QUIET ERROR_QUIET)
    if(NOT uid STREQUAL "0" AND no_sudo)
        message("SKIPPED: xvfb-run is missing, and packages cannot be installed here (not root, no sudo without a password)")
        return()
    endif()
endif()

execute_process(COMMAND ${SOURCE_DIR}/tools/mark-launched ${root} ${BUILD_DIR}/Tidvel.app
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "tools/mark-launched failed")
endif()
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM TIDVEL_ROOT=${root}
                        ${SOURCE_DIR}/tools/run ${BUILD_DIR} --first-paint-exit
                OUTPUT_VARIABLE said ERROR_VARIABLE complained RESULT_VARIABLE failed TIMEOUT 180)
file(REMOVE_RECURSE ${root})
if(failed)
    find_program(installed xvfb-run NO_CACHE)
    if(NOT xvfb_run AND NOT installed)
        message("SKIPPED: xvfb-run is missing and could not be installed:\n${said}${complained}")
        return()
    endif()
    message(FATAL_ERROR "tools/run without a display failed (${failed}):\n${said}${complained}")
endif()
if(NOT said MATCHES "No display here: Tidvel runs inside a virtual X display")
    message(FATAL_ERROR "tools/run does not say it runs inside a virtual display:\n${said}")
endif()
if(NOT said MATCHES "first-paint-ms: ")
    message(FATAL_ERROR "the main window never painted:\n${said}${complained}")
endif()
