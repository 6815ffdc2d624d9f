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
# The programs' terms, and those of the fonts they carry.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE.txt DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/common/ui/fonts/LICENSE.txt DESTINATION licenses
        RENAME DejaVu-fonts.txt)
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

# Windows: what is installed is stripped (the programs' debug information
# stays in the build's debug/ folder, the libraries' in their own builds).
if(WIN32 AND NOT MSVC AND CMAKE_STRIP)
  install(CODE "
    # Only what this installation put there.
    foreach(binary \${CMAKE_INSTALL_MANIFEST_FILES})
      if(NOT binary MATCHES \"[.](exe|dll)\$\")
        continue()
      endif()
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"Cannot strip \${binary}\")
      endif()
    endforeach()")
endif()

# The installer's script lines below reach NSIS as written here.
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_PACKAGE_NAME "kolvex-configurator")
set(CPACK_PACKAGE_VENDOR "Norvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration software of the CAN / Modbus Slave converter")
set(CPACK_PACKAGE_VERSION ${KOLVEX_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${KOLVEX_INSTALL_FOLDER_NAME}")
# One key for every version, so an upgrade finds the installation before it.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Kolvex Configurator")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE.txt)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR NSIS)
  # The configurator writes its projects and settings beside itself, which a
  # user may not do below Program Files: the default is a folder of its own.
  set(CPACK_NSIS_INSTALL_ROOT "${KOLVEX_INSTALL_ROOT}")
  # The Start-menu shortcut names the configurator in the installation's
  # top folder, where the programs sit (CPack's own list would name bin\).
  set(KOLVEX_SHORTCUT "Converter configurator")
  set(CPACK_NSIS_CREATE_ICONS_EXTRA
      "CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\${KOLVEX_SHORTCUT}.lnk\" \"$INSTDIR\\configurator.exe\"")
  # Named without the version: the Start-menu folder and Programs and
  # Features (which shows the version beside it) keep one name across upgrades.
  set(CPACK_NSIS_PACKAGE_NAME "Kolvex Configurator")
  set(CPACK_NSIS_DISPLAY_NAME "Kolvex Configurator")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "configurator.exe")
  set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/common/ui/program_icons/configurator.ico)
  set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/common/ui/program_icons/configurator.ico)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # The last page offers to start the configurator and, unticked, a desktop
  # shortcut (the finish page's second box, which NSIS calls "show readme").
  set(CPACK_NSIS_INSTALLER_MUI_FINISHPAGE_RUN_CODE
      "!define MUI_FINISHPAGE_RUN \"$INSTDIR\\configurator.exe\"
  !define MUI_FINISHPAGE_RUN_TEXT \"Run the configurator\"
  !define MUI_FINISHPAGE_SHOWREADME \"\"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !define MUI_FINISHPAGE_SHOWREADME_TEXT \"Create a desktop shortcut\"
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION Kolvex_Desktop_Shortcut
Function Kolvex_Desktop_Shortcut
  CreateShortCut \"$DESKTOP\\${KOLVEX_SHORTCUT}.lnk\" \"$INSTDIR\\configurator.exe\"
FunctionEnd")
  # The uninstaller removes both shortcuts, and the maker's registry key
  # once nothing else is below it.
  set(CPACK_NSIS_DELETE_ICONS_EXTRA
      "Delete \"$SMPROGRAMS\\$MUI_TEMP\\${KOLVEX_SHORTCUT}.lnk\"
  Delete \"$DESKTOP\\${KOLVEX_SHORTCUT}.lnk\"
  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"")
  # The programs are 64-bit, and so is the installer: a 32-bit one would also
  # need the system's 32-bit layer.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
else()
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
