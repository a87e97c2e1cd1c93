# The sources of the "Nideka X 659 U" driver: its wrapper and its sequences.
# Paths are relative to src/, where this file is included.
list(APPEND YOKLAMA_DRIVER_SOURCES
    drivers/nideka/TFK524PXN.h
    drivers/nideka/NidekaDriver.h
    drivers/nideka/NidekaDriver.cpp
)
