#!/usr/bin/python3
"""The end-to-end journeys through the real tovrin program: `run.py --build build/normal [JOURNEY…]`
(see README). Debian's python3 (its pyatspi) runs them."""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import supervisor  # noqa: E402

if __name__ == "__main__":
    sys.exit(supervisor.main(sys.argv[1:]))
