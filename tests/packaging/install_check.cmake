# cmake -P script: install the build into PREFIX, check the installed files,
# validate the desktop entry and run the installed batch tool.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(file
    bin/trimscribe
    bin/trimscribe-cli
    share/applications/io.github.trimscribe.Trimscribe.desktop
    share/metainfo/io.github.trimscribe.Trimscribe.metainfo.xml
    share/man/man1/trimscribe.1.gz
    share/man/man1/trimscribe-cli.1.gz
    share/bash-completion/completions/trimscribe-cli
    share/doc/trimscribe/copyright
    share/doc/trimscribe/changelog.gz
    share/mime/packages/trimscribe.xml
    share/icons/hicolor/scalable/apps/trimscribe.svg
    share/icons/hicolor/48x48/apps/trimscribe.png
    share/trimscribe/help/index.html)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/io.github.trimscribe.Trimscribe.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()

# A file opened from the file manager reaches the editor.
file(STRINGS "${PREFIX}/share/applications/io.github.trimscribe.Trimscribe.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=trimscribe %f")
  message(FATAL_ERROR "the desktop entry does not pass the file: ${exec}")
endif()

execute_process(COMMAND "${PREFIX}/bin/trimscribe-cli" --version
                RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "trimscribe-cli ${VERSION}\n")
  message(FATAL_ERROR "installed trimscribe-cli does not run: ${result} ${output}")
endif()
# The editor answers --version without a display, as over ssh.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        --unset=QT_QPA_PLATFORM "${PREFIX}/bin/trimscribe" --version
                RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "Trimscribe ${VERSION}\n")
  message(FATAL_ERROR "installed trimscribe does not run: ${result} ${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        "${PREFIX}/bin/trimscribe" a.MCM b.MCM
                RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 2 OR NOT output MATCHES "at most one file")
  message(FATAL_ERROR "trimscribe took two files: ${result} ${output}")
endif()
message(STATUS "installed and validated in ${PREFIX}")
