cmake_policy(VERSION 3.20)
# Fails when a file includes a header from a floor above its own (or from the
# windows' floor beside the shell's), or when a file below the links includes
# a Qt header. The floors are those of docs/ARCHITECTURE.md; this table is
# where each folder's floor is written. The longest matching start of a path
# wins, so a file may sit on another floor than its folder (the links beside
# their core, for one).
set(floors
  "common/=1"
  "common/platform/=1"
  "common/updater/=1"
  "common/platform/Desktop=4"
  "common/ui/=4"
  "configurator/localization/=2"
  # Gives a text as a QString: the windows' way to the table, used by them only.
  "configurator/localization/UText.h=4"
  "configurator/editors/core/=2"
  "configurator/compiler/=2"
  "configurator/report/core/=2"
  "configurator/shell/core/=2"
  "configurator/update/core/=2"
  "bootlink/=2"
  "can_updater/core/=2"
  "bootlink/SerialPort=3"
  "bootlink/LinkEngine=3"
  "usb_updater/USerial_Link=3"
  "usb_updater/UBatch=3"
  "can_updater/UCAN_Adapter_Link=3"
  "can_updater/USlcan_Port=3"
  "can_updater/UCanBatch=3"
  "configurator/monitor/core/=3"
  "configurator/widgets/=4"
  "bootlink/ui/=4"
  "configurator/report/=4"
  "configurator/editors/=5"
  "configurator/update/=5"
  "configurator/monitor/=5"
  "usb_updater/=5"
  "can_updater/=5"
  "configurator/shell/=6"
  "configurator/main.cpp=7"
  "configurator/UCreate_Windows.h=7"
  "configurator/language_fit/=7"
  "usb_updater/main.cpp=7"
  "can_updater/main.cpp=7"
  "tools/=7")

# Floors that stand side by side although one is numbered above the other:
# the shell reaches the windows only through the program's list of them.
set(apart "6>5")

# Includes that break the rule today, each with the reason it stays.
# Form: "including file|included header".
set(known_exceptions)

function(floor_of path out)
  set(best_len 0)
  set(best "")
  foreach(entry ${floors})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 start)
    list(GET pair 1 floor)
    string(LENGTH "${start}" len)
    string(FIND "${path}" "${start}" at)
    if(at EQUAL 0 AND len GREATER best_len)
      set(best_len ${len})
      set(best ${floor})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(product_folders bootlink can_updater common configurator tools usb_updater)
set(files "")
foreach(folder ${product_folders})
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  list(APPEND files ${found})
endforeach()

# Headers are included by name alone (each target names its folders), and no
# two of the project's headers share a name.
foreach(file ${files})
  if(file MATCHES "\\.h$")
    get_filename_component(name "${file}" NAME)
    floor_of("${file}" floor)
    set("header_floor_${name}" "${floor}")
    set("header_path_${name}" "${file}")
  endif()
endforeach()

# The floors below the links build without Qt, on Windows and in kolvex.
set(highest_without_qt 2)

set(unplaced "")
set(violations "")
foreach(file ${files})
  floor_of("${file}" own)
  if(own STREQUAL "")
    list(APPEND unplaced "${file}")
    continue()
  endif()
  if(NOT own GREATER highest_without_qt)
    file(STRINGS "${ROOT}/${file}" qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<Q[A-Za-z]*(/[A-Za-z]*)?>")
    foreach(line ${qt_lines})
      string(STRIP "${line}" line)
      list(APPEND violations "${file} (floor ${own}) includes Qt: ${line}")
    endforeach()
  endif()
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    get_filename_component(name "${included}" NAME)
    if(NOT DEFINED "header_floor_${name}")
      continue()
    endif()
    set(theirs "${header_floor_${name}}")
    if((theirs GREATER own OR "${own}>${theirs}" IN_LIST apart)
       AND NOT "${file}|${header_path_${name}}" IN_LIST known_exceptions)
      list(APPEND violations "${file} (floor ${own}) includes ${header_path_${name}} (floor ${theirs})")
    endif()
  endforeach()
endforeach()

if(unplaced)
  list(JOIN unplaced "\n  " unplaced)
  message(FATAL_ERROR "No floor is written for:\n  ${unplaced}")
endif()
if(violations)
  list(JOIN violations "\n  " violations)
  message(FATAL_ERROR "A floor includes a header from a floor above it, beside it, or Qt below the links:\n  ${violations}")
endif()
message(STATUS "Every include reaches the same floor or one below it")
