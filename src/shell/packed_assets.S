# The packed interface and the window icon, included as raw bytes.
    .section .rodata
    .balign 16
    .global tavro_packed_blob
tavro_packed_blob:
    .incbin "assets.bin"
    .global tavro_packed_blob_end
tavro_packed_blob_end:
    .byte 0
    .balign 16
    .global tavro_window_icon_rgba
tavro_window_icon_rgba:
    .incbin "32x32.rgba"
    .global tavro_window_icon_rgba_end
tavro_window_icon_rgba_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
