# Empty dependencies file for korvalla_core.
# This may be replaced when dependencies are built.
