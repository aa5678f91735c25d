# The test cartridges, assembled with cc65 into the current build folder.
find_program(CA65 ca65 REQUIRED)
find_program(LD65 ld65 REQUIRED)

function(add_probe name cpu source)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}
    COMMAND ${CA65} --cpu ${cpu} -o ${name}.o ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source}.s
    COMMAND ${LD65} -C ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source}.cfg -o ${name} ${name}.o
    DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source}.s ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source}.cfg
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
add_probe(nes_probe.nes 6502 nes_probe)
add_probe(snes_probe.sfc 65816 snes_probe)
add_custom_target(emulator_probes ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/nes_probe.nes
                                              ${CMAKE_CURRENT_BINARY_DIR}/snes_probe.sfc)
