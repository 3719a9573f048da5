#!/usr/bin/env python3
# The rows expected here, from truth.json: ../demo_expected.py.
import os, subprocess, sys
here = os.path.dirname(os.path.abspath(__file__))
sys.exit(subprocess.call([sys.executable, os.path.join(here, "..", "demo_expected.py"), here] + sys.argv[1:]))
