# The pandas baseline of bench/run-import: read_csv on the same file, timed the same way.
# Arguments: the file, its separator (a space when not given) and the missing-value code (none
# when not given), which pandas is told as the screen is. pandas reads NA as missing besides.
import os
import resource
import sys
import time


def rss_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


import pandas  # noqa: E402  (loaded before the clock starts, like the screen's libraries)

start_kb = rss_kb()
start_cpu = time.process_time()
start = time.perf_counter()
separator = sys.argv[2] if len(sys.argv) > 2 else " "
code = sys.argv[3] if len(sys.argv) > 3 else ""
if code:
    frame = pandas.read_csv(sys.argv[1], sep=separator, na_values=[int(code)])
else:
    frame = pandas.read_csv(sys.argv[1], sep=separator)
wall = (time.perf_counter() - start) * 1e3
cpu = (time.process_time() - start_cpu) * 1e3
peak_kb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print("wall_ms=%.2f" % wall)
print("cpu_ms=%.2f" % cpu)
print("peak_mb=%.2f" % ((peak_kb - start_kb) / 1024.0))
print("rows=%d" % len(frame))
print("missing=%d" % int(frame.isna().sum().sum()))
sys.stdout.flush()
os._exit(0)
