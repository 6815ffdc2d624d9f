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

# Windows: Qt's deployment (windeployqt) puts the Qt libraries and plugins
# beside the programs.
if(WIN32 AND KOLVEX_WITH_QT AND COMMAND qt_generate_deploy_app_script)
  foreach(program configurator USB_93817_Update CAN_93817_Update)
    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
      qt_generate_deploy_app_script(TARGET ${program} OUTPUT_SCRIPT deploy_script
                                    NO_UNSUPPORTED_PLATFORM_ERROR)
    else()
      qt_generate_deploy_app_script(TARGET ${program} FILENAME_VARIABLE deploy_script
                                    NO_UNSUPPORTED_PLATFORM_ERROR)
    endif()
    install(SCRIPT ${deploy_script})
  endforeach()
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
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
