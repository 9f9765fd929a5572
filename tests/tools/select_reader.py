"""A program for the end-to-end tests: an event loop in line mode. It says
"waiting", waits in select (not in read) until its terminal has input, reads
it once and writes it to OUT.
Usage: select_reader.py OUT"""

import os
import select
import sys

print("waiting", flush=True)
select.select([0], [], [])
line = os.read(0, 100)
with open(sys.argv[1], "w") as f:
    f.write(line.decode())
