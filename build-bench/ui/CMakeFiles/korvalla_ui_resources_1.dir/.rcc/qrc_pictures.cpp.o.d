ui/CMakeFiles/korvalla_ui_resources_1.dir/.rcc/qrc_pictures.cpp.o: \
 /work/main/build-bench/ui/.rcc/qrc_pictures.cpp \
 /usr/include/stdc-predef.h
