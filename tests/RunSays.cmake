# `make run` says what it is doing before each long step: removing the sample home of the last run
# and making a fresh one. Runs tools/run over a stand-in build whose application only reports the
# root it was given.
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<folder> -P RunSays.cmake
set(build ${WORK_DIR}/run-says)
file(REMOVE_RECURSE ${build})
file(WRITE ${build}/sample-root/Users/old/left-over.txt "from the last run\n")
file(WRITE ${build}/Tidvel.app/Contents/Info.plist
     "<plist><dict><key>CFBundleIdentifier</key>\n<string>com.korvan.Tidvel</string></dict></plist>\n")
file(WRITE ${build}/Tidvel.app/Contents/MacOS/Tidvel "#!/bin/sh\necho \"Tidvel runs on $TIDVEL_ROOT\"\n")
file(WRITE ${build}/launchd "#!/bin/sh\nexit 0\n")
file(CHMOD ${build}/Tidvel.app/Contents/MacOS/Tidvel ${build}/launchd PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE)

# The stand-in needs no display: the run is not sent into a virtual one.
execute_process(COMMAND env -u TIDVEL_ROOT QT_QPA_PLATFORM=offscreen ${SOURCE_DIR}/tools/run ${build}
                OUTPUT_VARIABLE said ERROR_VARIABLE complained RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${build})
if(failed)
    message(FATAL_ERROR "tools/run failed:\n${said}${complained}")
endif()
set(expected "Removing the previous sample home" "Making a fresh sample home" "Tidvel runs on")
set(from 0)
foreach(line IN LISTS expected)
    string(FIND "${said}" "${line}" at)
    if(at LESS from)
        message(FATAL_ERROR "tools/run does not say \"${line}\" in its turn:\n${said}")
    endif()
    set(from ${at})
endforeach()
