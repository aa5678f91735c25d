# Empty dependencies file for load_memory_bench.
# This may be replaced when dependencies are built.
