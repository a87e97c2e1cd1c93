# The sources of the "Quorvex" driver: its wrapper and its sequences.
# Paths are relative to src/, where this file is included.
list(APPEND YOKLAMA_DRIVER_SOURCES
    drivers/quorvex/TFP_CLOCK.h
    drivers/quorvex/QuorvexDriver.h
    drivers/quorvex/QuorvexDriver.cpp
)
