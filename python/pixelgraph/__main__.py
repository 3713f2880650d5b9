"""python3 -m pixelgraph segment IMAGE K --output FILE: see --help and docs/distributed.md."""
import sys

from ._cli import main

sys.exit(main())
