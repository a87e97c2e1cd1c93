# The sources of the "M2 (SB100DSP)" driver: its wrapper and its sequences.
# Paths are relative to src/, where this file is included.
list(APPEND YOKLAMA_DRIVER_SOURCES
    drivers/m2/TSB100DSPC.h
    drivers/m2/M2Driver.h
    drivers/m2/M2Driver.cpp
)
