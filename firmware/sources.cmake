list(APPEND QUENDLE_CORE_SOURCES
    firmware/Bootloader.cpp firmware/Bootloader.h)
