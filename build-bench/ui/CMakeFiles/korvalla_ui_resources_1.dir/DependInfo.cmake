
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/build-bench/ui/.rcc/qrc_pictures.cpp" "ui/CMakeFiles/korvalla_ui_resources_1.dir/.rcc/qrc_pictures.cpp.o" "gcc" "ui/CMakeFiles/korvalla_ui_resources_1.dir/.rcc/qrc_pictures.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
