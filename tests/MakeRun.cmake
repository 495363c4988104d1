# `make run` builds the bundle and what runs beside it, not every test and benchmark; the number
# of build jobs is the caller's (JOBS=). Reads what make would do, without doing it.
execute_process(COMMAND make -n -C ${SOURCE_DIR} run BUILD=${WORK_DIR}/run-build JOBS=3
                OUTPUT_VARIABLE planned RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "make -n run failed:\n${planned}")
endif()
string(REGEX MATCH "cmake --build [^\n]*" build_line "${planned}")
if(NOT build_line)
    message(FATAL_ERROR "make run builds nothing:\n${planned}")
endif()
if(NOT build_line MATCHES "--target bundle( |$)")
    message(FATAL_ERROR "make run builds more than the bundle: ${build_line}")
endif()
if(NOT build_line MATCHES "-j 3( |$)")
    message(FATAL_ERROR "make run ignores JOBS: ${build_line}")
endif()
execute_process(COMMAND make -n -C ${SOURCE_DIR} test BUILD=${WORK_DIR}/run-build JOBS=3
                OUTPUT_VARIABLE planned_test)
string(REGEX MATCH "cmake --build [^\n]*" test_line "${planned_test}")
if(test_line MATCHES "--target")
    message(FATAL_ERROR "make test must build everything it tests: ${test_line}")
endif()
# What the run needs (the virtual display among it) is installed before the run starts.
string(FIND "${planned}" "tools/install-deps" installs)
string(FIND "${planned}" "tools/run" runs)
if(installs LESS 0 OR runs LESS installs)
    message(FATAL_ERROR "make run does not install what it needs before it runs:\n${planned}")
endif()
