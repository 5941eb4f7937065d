# Installs the build into a fresh prefix and checks the desktop integration lands where the
# desktop looks for it, under the names the desktop entry and metainfo refer to.
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> -DBINDIR=<programs folder> -P check_install.cmake

foreach(var BUILD_DIR PREFIX BINDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status
  OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected
  ${BINDIR}/tapspire-blitz
  share/applications/org.tapspire.Blitz.desktop
  share/metainfo/org.tapspire.Blitz.metainfo.xml
  share/icons/hicolor/scalable/apps/org.tapspire.Blitz.svg
  ${BINDIR}/tapspire-verify
  share/man/man6/tapspire-blitz.6.gz
  share/man/man6/tapspire-verify.6.gz
)
set(missing "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}" OR IS_DIRECTORY "${PREFIX}/${file}")
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

# The launcher starts the installed program by name and shows the installed icon.
file(STRINGS "${PREFIX}/share/applications/org.tapspire.Blitz.desktop" exec_line REGEX "^Exec=")
file(STRINGS "${PREFIX}/share/applications/org.tapspire.Blitz.desktop" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec_name "${exec_line}")
string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
if(NOT EXISTS "${PREFIX}/${BINDIR}/${exec_name}")
  message(FATAL_ERROR "Exec=${exec_name} names no installed program")
endif()
if(NOT EXISTS "${PREFIX}/share/icons/hicolor/scalable/apps/${icon_name}.svg")
  message(FATAL_ERROR "Icon=${icon_name} names no installed icon")
endif()

# Software centres pair the metainfo with its desktop entry and program by these names.
file(READ "${PREFIX}/share/metainfo/org.tapspire.Blitz.metainfo.xml" metainfo)
foreach(reference
    "<launchable type=\"desktop-id\">org.tapspire.Blitz.desktop</launchable>"
    "<binary>${exec_name}</binary>"
    "<id>org.tapspire.Blitz</id>")
  string(FIND "${metainfo}" "${reference}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "metainfo lacks ${reference}")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
