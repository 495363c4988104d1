# The include rules test must catch what it is there for: a small tree with one break of each
# rule, and files that keep them, checked by IncludeRules.cmake.
#   cmake -DCHECKER=<IncludeRules.cmake> -DWORK_DIR=<scratch folder> -P IncludeRulesSelfTest.cmake

cmake_minimum_required(VERSION 3.20)

set(tree ${WORK_DIR}/include-rules-tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/app/View/PaneView.cpp "#include <QHBoxLayout>\n#include \"platform/appkit/Button.hpp\"\n")
file(WRITE ${tree}/app/Mod/View/RowView.cpp "#include <QLabel>\n#include \"app/Mod/Sorter.hpp\"\n")
file(WRITE ${tree}/app/Mod/Sorter.hpp "#include <vector>\n")
file(WRITE ${tree}/app/Mod/Finder.cpp "#include <QDir>\n#include \"app/Mod/View/RowView.hpp\"\n")
file(WRITE ${tree}/app/Mod/Viewer.cpp "#include \"app/View/PaneView.hpp\"\n")
file(WRITE ${tree}/app/Model.hpp "#include \"platform/appkit/Color.hpp\"\n#include <vector>\n")
file(WRITE ${tree}/app/Model.cpp "#include \"app/Model.hpp\"\n  #  include <QString>\n")
file(WRITE ${tree}/app/Reader.cpp "#include \"platform/appkit/TableView.hpp\"\n#include \"app/Controller/Pane.hpp\"\n")
file(WRITE ${tree}/app/Controller/Pane.cpp "#include <QVBoxLayout>\n#include <sys/stat.h>\n")
file(WRITE ${tree}/app/Walker.cpp "#include <unistd.h>\n")
file(WRITE ${tree}/Warden/Tool.cpp "#include <QFile>\n#include <sys/stat.h>\n")
file(WRITE ${tree}/Courier/Relay.hpp "#include <string>\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
if(rc EQUAL 0)
    message(FATAL_ERROR "the broken tree passed:\n${said}")
endif()
set(expected
    "app/Model.cpp: QString (the core includes no Qt)"
    "app/Reader.cpp: platform/appkit/TableView.hpp (the core includes no appkit widget)"
    "app/Reader.cpp: app/Controller/Pane.hpp (the core includes no screen)"
    "app/Mod/Finder.cpp: QDir (the core includes no Qt)"
    "app/Mod/Finder.cpp: app/Mod/View/RowView.hpp (the core includes no screen)"
    "app/Mod/Viewer.cpp: app/View/PaneView.hpp (the core includes no screen)"
    "app/Controller/Pane.cpp: sys/stat.h (app/ calls the system through platform/)"
    "app/Walker.cpp: unistd.h (app/ calls the system through platform/)"
    "Warden/Tool.cpp: QFile (the services include no Qt)")
foreach(line IN LISTS expected)
    string(FIND "${said}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not reported: ${line}\nreported:\n${said}")
    endif()
endforeach()
# What keeps the rules is not reported.
foreach(clean "PaneView.cpp" "RowView.cpp" "Sorter.hpp" "Model.hpp" "Relay.hpp" "QVBoxLayout" "QLabel")
    string(FIND "${said}" "${clean}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "reported what keeps the rules (${clean}):\n${said}")
    endif()
endforeach()
