# The layering of the tree, held by a test: every project include of a
# folder's sources must come from a folder that the layer may use.
#   cmake -DSOURCE_DIR=<top of the tree> -P layering.cmake
# Programs reach the machine only through platform/; the machine knows no
# host; the host is the Linux runner and the terminal, and knows no
# emulator; the folder tool needs no host (no terminal), except what speaks
# to an emulator (emulators/: the engines, the COM1 link, the child
# process), `pcmachine run` (run/) and `pcmachine conformance`
# (conformance/, which runs the probe program too), which host the real
# programs on emulators with the programs' key notation and snapshots;
# nothing below the host knows a program. A program's main.cpp is the Linux
# executable's entry, which hands the program to the host. An entry ending
# in .h allows that one header only.
set(layers
  "platform:platform"
  "conlib:platform conlib"
  "diskprep:platform conlib diskprep"
  "setup:platform conlib setup"
  "coprotest:platform conlib coprotest"
  "machine:platform machine"
  "probe:platform probe"
  "folder:platform machine folder"
  "host:platform machine folder host"
  "tools/pcmachine:platform machine folder tools/pcmachine"
  "tools/pcmachine/emulators:platform machine folder host tools/pcmachine bootdisk/link_protocol.h"
  "tools/pcmachine/run:platform machine folder host tools/pcmachine bootdisk/link_protocol.h"
  "tools/pcmachine/conformance:platform machine folder host probe tools/pcmachine tools/pcmachine/emulators bootdisk/link_protocol.h"
  "platform/dos:platform"
  "bootdisk:platform bootdisk machine/dos_console_rules.h")

set(faults "")
foreach(layer IN LISTS layers)
  string(REPLACE ":" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    set(may_use ${allowed})
    get_filename_component(base "${source}" NAME)
    if(base STREQUAL "main.cpp")
      list(APPEND may_use host)
    endif()
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      set(ok FALSE)
      foreach(root IN LISTS may_use)
        if(root MATCHES "\\.h$")
          if(included STREQUAL root)
            set(ok TRUE)
          endif()
        else()
          string(LENGTH "${root}/" n)
          string(SUBSTRING "${included}" 0 ${n} head)
          if(head STREQUAL "${root}/")
            set(ok TRUE)
          endif()
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND faults "${name}: includes \"${included}\", outside ${folder}'s layers (${allowed})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Inside the machine, a device reaches only what it is given: the machine
# object is known to itself and to the platform calls alone.
file(GLOB devices "${SOURCE_DIR}/machine/*.h" "${SOURCE_DIR}/machine/*.cpp")
foreach(source IN LISTS devices)
  get_filename_component(base "${source}" NAME)
  if(base MATCHES "^(machine\\.(h|cpp)|platform_calls\\.cpp)$")
    continue()
  endif()
  file(STRINGS "${source}" uses REGEX "^[ \t]*#[ \t]*include[ \t]*\"machine/machine\\.h\"")
  if(uses)
    string(APPEND faults "machine/${base}: includes \"machine/machine.h\"; a device takes the parts it uses\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "${faults}")
endif()
