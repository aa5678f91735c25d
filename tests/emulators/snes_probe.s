; A test cartridge: at reset it gives the first 8 KiB of the work RAM known values (the byte at
; $7E0000 + A holds the low byte of A plus $11 for every page above the first), then copies
; $7E0000-$7E07FF into its battery RAM ($700000) for ever, so that the battery RAM shows what the
; work RAM held when the program last ran. It keeps no variables of its own in RAM.
.p816
.smart -

.segment "CODE"
reset:
    sei
    clc
    xce              ; native mode
    rep #$10         ; 16-bit index registers
    sep #$20         ; 8-bit accumulator
    .a8
    .i16
    ldx #0
firstpage:
    txa
    sta f:$7E0000,x
    inx
    cpx #$0100
    bne firstpage
laterpages:
    lda f:$7DFF00,x  ; the byte one page below
    clc
    adc #$11
    sta f:$7E0000,x
    inx
    cpx #$2000
    bne laterpages
copy:
    ldx #0
copybyte:
    lda f:$7E0000,x
    sta f:$700000,x
    inx
    cpx #$0800
    bne copybyte
    bra copy

interrupt:
    rti

.segment "HEADER"    ; $FFC0
    .byte "KORVALLA TEST PROBE  "   ; 21 characters
    .byte $20        ; LoROM
    .byte $02        ; ROM, RAM and battery
    .byte $05        ; 32 KiB of ROM
    .byte $01        ; 2 KiB of battery RAM
    .byte $01        ; North America
    .byte $33        ; developer id in the extended header
    .byte $00        ; version
    .word $FFFF      ; checksum complement
    .word $0000      ; checksum

.segment "VECTORS"   ; $FFE0
    .word 0, 0, interrupt, interrupt, interrupt, interrupt, 0, interrupt   ; native
    .word 0, 0, interrupt, 0, interrupt, interrupt, reset, interrupt       ; emulation
