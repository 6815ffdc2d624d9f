# Fails when code that is built for Windows detaches a std::thread: the MinGW
# threads library now and then loses such a thread, or crashes in starting
# the next one. Those threads start through platform::Start_Detached.
set(found "")
foreach(folder benchmarks bootlink can_updater common configurator fuzz tests tools usb_updater)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(source ${sources})
    # Only the POSIX side of the seam may.
    if(source MATCHES "/platform/[A-Za-z_]*_posix\\.cpp$")
      continue()
    endif()
    file(STRINGS "${source}" lines REGEX "\\.detach\\(\\)")
    if(lines)
      list(APPEND found "${source}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "A thread is detached outside platform::Start_Detached in:\n  ${found}")
endif()
message(STATUS "No thread is detached outside platform::Start_Detached")
