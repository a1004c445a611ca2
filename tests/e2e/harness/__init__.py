"""The end-to-end harness: the real tovrin program under a private X display and session bus,
driven with real X input and read through the desktop's accessibility bus (AT-SPI)."""
