# Empty compiler generated dependencies file for korvalla-editor.
# This may be replaced when dependencies are built.
