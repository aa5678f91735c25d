file(REMOVE_RECURSE
  "CMakeFiles/korvalla-editor.dir/app/main.cpp.o"
  "CMakeFiles/korvalla-editor.dir/app/main.cpp.o.d"
  "korvalla-editor"
  "korvalla-editor.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korvalla-editor.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
