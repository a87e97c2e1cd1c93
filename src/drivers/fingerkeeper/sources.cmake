# The sources of the "Finger Keeper 01" driver: its wrapper and its sequences.
# Paths are relative to src/, where this file is included.
list(APPEND YOKLAMA_DRIVER_SOURCES
    drivers/fingerkeeper/TFingerKeeper.h
    drivers/fingerkeeper/TFingerKeeper.cpp
    drivers/fingerkeeper/FingerKeeperDriver.h
    drivers/fingerkeeper/FingerKeeperDriver.cpp
)
