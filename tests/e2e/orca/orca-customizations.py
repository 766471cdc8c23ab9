# Orca runs this at start from its preferences folder. The test reads the debug log while Orca
# runs: each line is written out as it is made.
from orca import debug

if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
