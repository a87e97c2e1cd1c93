# The sources of the "M1 (SBXPC)" driver: its wrapper and its sequences.
# Paths are relative to src/, where this file is included.
list(APPEND YOKLAMA_DRIVER_SOURCES
    drivers/m1/TSBXPC.h
    drivers/m1/M1Driver.h
    drivers/m1/M1Driver.cpp
)
