# Everything a distribution package carries besides the programs, made at build time from the
# built programs and res/ (so that none of it can drift from them), its install rules, and the
# Debian package of CPack: `cpack -G DEB` in the build folder (docs/packaging.md).

find_program(BV_HELP2MAN help2man)
find_program(BV_RSVG_CONVERT rsvg-convert)
find_program(BV_GZIP gzip)
find_package(Python3 COMPONENTS Interpreter)
if(NOT BV_HELP2MAN OR NOT BV_RSVG_CONVERT OR NOT BV_GZIP OR NOT Python3_Interpreter_FOUND)
  message(WARNING "help2man, rsvg-convert, gzip or python3 missing: no manual pages, icons or "
                  "package (bash scripts/install-deps.sh installs them)")
  return()
endif()

set(BV_PKG ${PROJECT_SOURCE_DIR}/packaging)
set(BV_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(BV_APPID org.example.blinkvale.Blinkvale)
file(MAKE_DIRECTORY ${BV_PKG_OUT})

# The release date: the man pages' date (help2man reads SOURCE_DATE_EPOCH), the changelog's
# and the AppStream release's.
execute_process(COMMAND date -u -d "${BLINKVALE_RELEASE_DATE} 12:00" +%s
                OUTPUT_VARIABLE BV_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -R -d "${BLINKVALE_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE BV_RELEASE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Icons in the hicolor sizes desktops and software centres ask for, rendered from the SVG.
set(BV_ICON_SIZES 16 22 24 32 48 64 128 256)
set(BV_ICON_FILES)
foreach(size ${BV_ICON_SIZES})
  set(png ${BV_PKG_OUT}/icons/${size}x${size}/blinkvale.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BV_PKG_OUT}/icons/${size}x${size}
    COMMAND ${BV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/res/blinkvale.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/res/blinkvale.svg VERBATIM)
  list(APPEND BV_ICON_FILES ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual pages, from each program's own --help and an include file.
set(BV_MAN_blinkvale "self-administered visual-field test on an ordinary monitor")
set(BV_MAN_blinkvale-cli "measurement files and settings of the Blinkvale visual-field test")
set(BV_MAN_FILES)
foreach(program blinkvale blinkvale-cli)
  set(page ${BV_PKG_OUT}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BV_PKG_OUT}/man
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BV_RELEASE_EPOCH} QT_QPA_PLATFORM=offscreen
            sh ${BV_PKG}/man/make-manpage.sh $<TARGET_FILE:${program}> ${BV_PKG}/man/${program}.h2m
               "${BV_MAN_${program}}" ${page}
    DEPENDS ${program} ${BV_PKG}/man/${program}.h2m ${BV_PKG}/man/make-manpage.sh ${BV_PKG}/helptree.py
    VERBATIM)
  list(APPEND BV_MAN_FILES ${page})
  install(FILES ${page} DESTINATION share/man/man1)
endforeach()

# The bash completion, its command table from blinkvale-cli's --help.
set(BV_COMPLETION ${BV_PKG_OUT}/completion/blinkvale-cli)
add_custom_command(OUTPUT ${BV_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BV_PKG_OUT}/completion
  COMMAND ${Python3_EXECUTABLE} ${BV_PKG}/helptree.py completion $<TARGET_FILE:blinkvale-cli>
          ${BV_PKG}/completion/blinkvale-cli.bash.in ${BV_COMPLETION}
  DEPENDS blinkvale-cli ${BV_PKG}/completion/blinkvale-cli.bash.in ${BV_PKG}/helptree.py VERBATIM)
install(FILES ${BV_COMPLETION} DESTINATION share/bash-completion/completions)

# The screenshot of the AppStream entry: the measurement page of a simulated test, drawn by
# the program itself (settings in a folder of its own, so the build never touches the user's).
set(BV_SHOT ${BV_PKG_OUT}/screenshots/measurement-page.png)
set(BV_SHOT_WORK ${BV_PKG_OUT}/screenshot-work)
add_custom_command(OUTPUT ${BV_SHOT}
  # report never replaces a file: a rebuild removes the old picture first.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BV_SHOT_WORK} ${BV_SHOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BV_SHOT_WORK} ${BV_PKG_OUT}/screenshots
  COMMAND ${CMAKE_COMMAND} -E env BLINKVALE_CONFIG_DIR=${BV_SHOT_WORK} QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:blinkvale-cli> simulate -o ${BV_SHOT_WORK}/right.vft --seed 20260301 --scotoma 12,6,4
  COMMAND ${CMAKE_COMMAND} -E env BLINKVALE_CONFIG_DIR=${BV_SHOT_WORK} QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:blinkvale-cli> report ${BV_SHOT_WORK}/right.vft -o ${BV_SHOT} --size 1600x900 --anonymous
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BV_SHOT_WORK}
  DEPENDS blinkvale-cli VERBATIM)
install(FILES ${BV_SHOT} DESTINATION share/blinkvale/screenshots)

# AppStream metadata and the desktop entry under the same id.
configure_file(${PROJECT_SOURCE_DIR}/res/${BV_APPID}.metainfo.xml.in ${BV_PKG_OUT}/${BV_APPID}.metainfo.xml @ONLY)
install(FILES ${BV_PKG_OUT}/${BV_APPID}.metainfo.xml DESTINATION share/metainfo)

# Documentation, the Debian copyright file (with the terms of what is built in) and changelog.
set(BV_DOCS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/reading-the-results.md
            ${PROJECT_SOURCE_DIR}/docs/taking-a-test.md)
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/validity.md)
  list(APPEND BV_DOCS ${PROJECT_SOURCE_DIR}/docs/validity.md)
endif()
install(FILES ${BV_DOCS} DESTINATION share/doc/blinkvale)
set(BV_COPYRIGHT ${BV_PKG_OUT}/copyright)
add_custom_command(OUTPUT ${BV_COPYRIGHT}
  COMMAND ${Python3_EXECUTABLE} ${BV_PKG}/debian/make-copyright.py ${BV_PKG}/debian/copyright.in ${BV_COPYRIGHT}
          SIL-OFL-1.1=/usr/share/doc/fonts-liberation2/copyright
          BSD-3-clause=/usr/share/doc/libcli11-dev/copyright
          Expat=/usr/share/doc/nlohmann-json3-dev/copyright
  DEPENDS ${BV_PKG}/debian/copyright.in ${BV_PKG}/debian/make-copyright.py VERBATIM)
configure_file(${BV_PKG}/debian/changelog.in ${BV_PKG_OUT}/changelog @ONLY)
set(BV_CHANGELOG ${BV_PKG_OUT}/changelog.gz)
add_custom_command(OUTPUT ${BV_CHANGELOG}
  COMMAND sh -c "${BV_GZIP} -9n < '${BV_PKG_OUT}/changelog' > '${BV_CHANGELOG}'"
  DEPENDS ${BV_PKG_OUT}/changelog VERBATIM)
install(FILES ${BV_COPYRIGHT} ${BV_CHANGELOG} DESTINATION share/doc/blinkvale)

add_custom_target(blinkvale_package_files ALL
  DEPENDS ${BV_ICON_FILES} ${BV_MAN_FILES} ${BV_COMPLETION} ${BV_SHOT} ${BV_COPYRIGHT} ${BV_CHANGELOG})

# The tests of what is made here against the built programs.
if(BLINKVALE_TESTS)
  foreach(program blinkvale blinkvale-cli)
    add_test(NAME man_matches_help_${program}
             COMMAND ${Python3_EXECUTABLE} ${BV_PKG}/helptree.py check-man $<TARGET_FILE:${program}>
                     ${BV_PKG_OUT}/man/${program}.1.gz)
    set_tests_properties(man_matches_help_${program} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endforeach()
  add_test(NAME man_check_finds_drift
           COMMAND sh ${BV_PKG}/man/check-man-test.sh $<TARGET_FILE:blinkvale-cli> ${BV_PKG_OUT}/man/blinkvale-cli.1.gz)
  add_test(NAME bash_completion COMMAND bash ${BV_PKG}/completion/completion-test.sh ${BV_COMPLETION})
endif()

# The Debian package. Its dependencies are those dpkg-shlibdeps finds in the programs: the
# page's fonts are built in, and the xcb platform plugin is part of libqt6gui6 on Debian 12.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME blinkvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Blinkvale developers")
set(CPACK_PACKAGE_CONTACT "Blinkvale developers <blinkvale@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-administered visual-field test on an ordinary monitor")
# The synopsis is the summary above; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Blinkvale checks your visual field at home: you keep one eye on a ring in the
centre of the screen and press the space bar whenever a flashed cross appears.
From the timed answers it builds a sensitivity map and a response-time map of
the visual field, rates how steady the eye was, prints a protocol and keeps
each measurement in a file, optionally enciphered under a password.
.
The package holds the desktop program blinkvale and the command-line tool
blinkvale-cli, which evaluates, exports and draws measurements and runs tests
against a simulated observer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://blinkvale.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Debian's modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_FILE_NAME blinkvale)  # replaced by DEB-DEFAULT; keeps other generators tidy
include(CPack)
