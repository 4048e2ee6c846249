# The icon, manifest and version information of a Windows program (the cross
# build): qmss_windows_resources(target NAME name DESCRIPTION text MANIFEST
# template) writes <name>.rc from packaging/windows/Program.rc.in, with the
# manifest configured from the template (packaging/windows/*.manifest.in) and
# the one version of CMakeLists.txt, and adds it to the target. Windows shows
# the icon in Explorer and the Start menu, the version on the file's Details.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QMSS_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(QMSS_RC_ICON ${QMSS_RESOURCE_DIR}/QMScaleService.ico)
set(QMSS_ICON_SOURCES ${CMAKE_SOURCE_DIR}/packaging/icons/qmscaleservice-256.png
  ${CMAKE_SOURCE_DIR}/packaging/icons/qmscaleservice-48.png)
# Packed when configuring (under a second): the pictures are the Linux
# package's, so a changed picture reconfigures.
file(MAKE_DIRECTORY ${QMSS_RESOURCE_DIR})
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/windows/make-icon ${QMSS_RC_ICON}
  ${QMSS_ICON_SOURCES} RESULT_VARIABLE QMSS_ICON_RESULT)
if(NOT QMSS_ICON_RESULT EQUAL 0)
  message(FATAL_ERROR "packaging/windows/make-icon could not pack ${QMSS_RC_ICON}")
endif()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${QMSS_ICON_SOURCES} ${CMAKE_SOURCE_DIR}/packaging/windows/make-icon)

function(qmss_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME;DESCRIPTION;MANIFEST" "")
  set(QMSS_RC_NAME ${ARG_NAME})
  set(QMSS_RC_DESCRIPTION ${ARG_DESCRIPTION})
  set(QMSS_RC_MANIFEST ${QMSS_RESOURCE_DIR}/${ARG_NAME}.manifest)
  configure_file(${ARG_MANIFEST} ${QMSS_RC_MANIFEST} @ONLY)
  set(rc ${QMSS_RESOURCE_DIR}/${ARG_NAME}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/Program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon and manifest; a change to either remakes the resources.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${QMSS_RC_ICON};${QMSS_RC_MANIFEST}")
endfunction()
