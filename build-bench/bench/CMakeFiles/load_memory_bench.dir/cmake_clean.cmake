file(REMOVE_RECURSE
  "CMakeFiles/load_memory_bench.dir/__/tests/window_helpers.cpp.o"
  "CMakeFiles/load_memory_bench.dir/__/tests/window_helpers.cpp.o.d"
  "CMakeFiles/load_memory_bench.dir/load_memory_bench.cpp.o"
  "CMakeFiles/load_memory_bench.dir/load_memory_bench.cpp.o.d"
  "load_memory_bench"
  "load_memory_bench.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/load_memory_bench.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
