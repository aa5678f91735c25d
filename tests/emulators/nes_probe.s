; A test cartridge: at reset it gives every byte of the work RAM a known value, then copies the
; work RAM into its battery RAM ($6000-$67FF) for ever, so that the battery RAM shows what the work
; RAM held when the program last ran. It keeps no variables of its own in RAM.
.segment "HEADER"
    .byte "NES", $1A
    .byte 1          ; 16 KiB of program ROM
    .byte 1          ; 8 KiB of character ROM
    .byte $02        ; mapper 0, battery-backed RAM at $6000
    .byte 0, 0, 0, 0, 0, 0, 0, 0, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta $2000        ; no NMI
    sta $2001        ; rendering off
    ldx #0
fill:
    txa              ; byte X of page P holds X xor (P * $11)
    sta $0000,x
    eor #$11
    sta $0100,x
    eor #$33
    sta $0200,x
    eor #$11
    sta $0300,x
    eor #$77
    sta $0400,x
    eor #$11
    sta $0500,x
    eor #$33
    sta $0600,x
    eor #$11
    sta $0700,x
    inx
    bne fill
copy:
    lda $0000,x
    sta $6000,x
    lda $0100,x
    sta $6100,x
    lda $0200,x
    sta $6200,x
    lda $0300,x
    sta $6300,x
    lda $0400,x
    sta $6400,x
    lda $0500,x
    sta $6500,x
    lda $0600,x
    sta $6600,x
    lda $0700,x
    sta $6700,x
    inx
    jmp copy

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
    .res 8192, 0
