# SPDX-License-Identifier: GPL-3.0-or-later
# The include graph runs one way: app -> windows (timer, display, about, calc) and remote ->
# widgets -> core and platform; remote uses core and platform only. Every #include "folder/..."
# of a source file is checked against what its folder may use; the first file that breaks the
# rule fails the test with its line.
#
#     cmake -DSOURCE_DIR=<repo>/src -P includegraph.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(allowed_core core)
set(allowed_platform platform core)
set(allowed_widgets widgets core)
set(windows timer display about calc)
foreach(w IN LISTS windows)
    set(allowed_${w} ${w} widgets core platform)
endforeach()
# The LAN server drives and observes the counts, never a window.
set(allowed_remote remote core platform)
set(allowed_app app timer display about calc remote widgets core platform)

set(broken "")
file(GLOB folders RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
        continue()
    endif()
    if(NOT DEFINED allowed_${folder})
        list(APPEND broken "src/${folder}: a folder with no place in the graph")
        continue()
    endif()
    file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(file IN LISTS files)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*$" "\\1" used "${line}")
            if(NOT used IN_LIST allowed_${folder})
                file(RELATIVE_PATH shown ${SOURCE_DIR}/.. ${file})
                list(APPEND broken "${shown}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(broken)
    list(JOIN broken "\n  " text)
    message(FATAL_ERROR "includes against the one-way graph:\n  ${text}")
endif()
message(STATUS "include graph runs one way")
