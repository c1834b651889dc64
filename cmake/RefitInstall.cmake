# Installing refit: the host, the bundled exhibit under share/refit, the documentation and a man
# page; the engine's core as an exported CMake package (find_package(refit), refit::platform);
# and a Debian package through CPack (cpack -G DEB in the build folder).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS refit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT exhibit)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/refit/assets
    COMPONENT exhibit)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT exhibit)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT exhibit FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

# The man page is made from the host's own --help, so it says what the installed host does.
set(refit_man ${CMAKE_CURRENT_BINARY_DIR}/refit.1)
add_custom_command(OUTPUT ${refit_man}
    COMMAND ${CMAKE_COMMAND} -DREFIT=$<TARGET_FILE:refit> -DOUT=${refit_man}
        -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS refit ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Making the man page from refit --help")
add_custom_target(refit_man ALL DEPENDS ${refit_man})
install(FILES ${refit_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT exhibit)

# The engine's core for other exhibits: headers by their path from app/ ("platform/scene/...").
install(TARGETS refit_platform refit_warnings EXPORT refitTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/platform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/refit
    COMPONENT development FILES_MATCHING PATTERN "*.h")
install(EXPORT refitTargets NAMESPACE refit:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/refit
    COMPONENT development)
add_library(refit::platform ALIAS refit_platform)
set_target_properties(refit_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(refit_warnings PROPERTIES EXPORT_NAME warnings)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/refitConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/refitConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/refit)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/refitConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/refitConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/refitConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/refit COMPONENT development)

set(CPACK_PACKAGE_NAME refit)
set(CPACK_PACKAGE_VENDOR "refit")
set(CPACK_PACKAGE_CONTACT "refit maintainers <refit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Augmented-reality museum exhibit of a refitted stone specimen")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Library dependencies come from the linked shared libraries; what is opened at run time (the
# font, Mesa's drivers, FFmpeg's libraries, the speech synthesiser) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(refit_opened "fonts-dejavu-core, libgl1-mesa-dri, libegl-mesa0")
foreach(lib libavformat libavcodec libswscale libswresample libavutil)
    string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${lib}_VERSION}")
    string(APPEND refit_opened ", ${lib}${major}")
endforeach()
string(REGEX MATCH "^[0-9]+" major "${AVDEVICE_VERSION}")
string(REGEX MATCH "[0-9]+$" espeak_major "${REFIT_ESPEAK_SONAME}")
string(APPEND refit_opened ", libavdevice${major}, libespeak-ng${espeak_major}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${refit_opened}")
include(CPack)
