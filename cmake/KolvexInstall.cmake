# `cmake --install` lays the programs out as they run: side by side, with
# LANGUAGE/ and MASTER/ beside them (the configurator also keeps PROJECTS/ and
# Kolvex.xml there). CPack packs that layout: an NSIS installer on Windows, an
# archive elsewhere.

# The maker's firmware image, installed as MASTER/sim93817.sim. The build's
# sample image is for converter-sim only and never goes into a package, so an
# installation cannot send it to a real converter.
set(KOLVEX_FIRMWARE_IMAGE "" CACHE FILEPATH "Firmware image to install as MASTER/sim93817.sim (empty: MASTER/ stays empty)")

set(installed_programs ${kolvex_programs})
if(kolvex_with_ptys)
  list(APPEND installed_programs converter-sim)
endif()
foreach(program ${installed_programs})
  install(TARGETS ${program} RUNTIME DESTINATION .)
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/configurator/LANGUAGE DESTINATION .)
# English.lng is written by the build from the built-in texts.
if(kolvex_ships_english)
  install(FILES ${KOLVEX_OUTPUT_DIR}/LANGUAGE/English.lng DESTINATION LANGUAGE)
endif()
if(KOLVEX_FIRMWARE_IMAGE)
  install(FILES ${KOLVEX_FIRMWARE_IMAGE} DESTINATION MASTER RENAME sim93817.sim)
else()
  install(DIRECTORY DESTINATION MASTER)
endif()

# Windows: what the programs need to start on a clean system goes beside them:
# the Qt libraries, the platform plugins (windows; offscreen for scripted
# runs), the native style, and the compiler's run-time libraries that the Qt
# libraries were linked with (the programs themselves link theirs statically).
# Laid out as Qt's own deployment tool would, which a cross-built Qt lacks.
if(WIN32 AND KOLVEX_WITH_QT)
  foreach(module Core Gui Widgets Network)
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
  endforeach()
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
                $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  if(NOT MSVC)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                      OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
        message(FATAL_ERROR "The compiler's run-time library ${dll} was not found")
      endif()
      install(FILES ${dll_path} DESTINATION .)
    endforeach()
  endif()
endif()

set(CPACK_PACKAGE_NAME "kolvex-configurator")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration software of the CAN / Modbus Slave converter")
set(CPACK_PACKAGE_VERSION ${KOLVEX_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kolvex Configurator")
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR NSIS)
  # The configurator writes its projects and settings beside itself, which a
  # user may not do below Program Files: the default is a folder of its own.
  set(CPACK_NSIS_INSTALL_ROOT "C:")
  set(CPACK_PACKAGE_EXECUTABLES "configurator;Converter configurator")
  set(CPACK_NSIS_DISPLAY_NAME "Converter configurator ${KOLVEX_VERSION}")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # The programs are 64-bit, and so is the installer: a 32-bit one would also
  # need the system's 32-bit layer.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
