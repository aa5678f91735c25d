file(REMOVE_RECURSE
  ".rcc/qrc_pictures.cpp"
  "CMakeFiles/korvalla_ui_resources_1.dir/.rcc/qrc_pictures.cpp.o"
  "CMakeFiles/korvalla_ui_resources_1.dir/.rcc/qrc_pictures.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korvalla_ui_resources_1.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
