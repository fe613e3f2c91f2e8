# `cmake --install build --prefix <prefix>` lays the program out as the build's stage does:
# <prefix>/bin/TandorVirazov, its factory store in <prefix>/share/tandor/data and the plug-ins
# we ship in <prefix>/lib/tandor/ladspa. The program finds both relative to itself, so the
# folders are fixed names under the prefix (not the distribution's library folder). A
# freedesktop entry and the icon put it into a desktop's application menu.
install(TARGETS TandorVirazov RUNTIME DESTINATION bin)
# The plug-in loader refuses plug-ins the group or others may write.
install(TARGETS foo_limiter LIBRARY DESTINATION lib/tandor/ladspa
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(DIRECTORY "${TANDOR_STAGE_DIR}/share/tandor/data" DESTINATION share/tandor
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES "${CMAKE_SOURCE_DIR}/desktop/install/tandor-virazov.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/desktop/install/tandor-virazov.png" DESTINATION share/icons/hicolor/256x256/apps)
