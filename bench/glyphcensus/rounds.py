#!/usr/bin/env python3
"""Times glyphcensus's jobs and their C peers side by side, as whole processes on one core.

usage: rounds.py --core N --rounds R JOB FILE OURS PEER [JOB FILE OURS PEER ...]

Each round runs ours and the peer in turn (their order alternating from round to round), each
a process of its own pinned to the core. For each it takes the wall-clock time, the processor
time (user + system, which leaves out what other programs on a shared machine take), the peak
resident memory and the work time the program reports itself ("work S s": from its start, so
without the loading of its libraries); then it prints the best and median of each and the
ratio peer / ours (above 1: ours is faster), with the machine's load average before and after
the rounds. The two must print the same first line (what they
counted); otherwise the script fails.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run(cmd):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    out = proc.stdout.read().decode()
    err = proc.stderr.read().decode()
    proc.stdout.close()
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({proc.returncode}): {err.strip()}")
    lines = out.splitlines()
    work = next(float(l.split()[1]) for l in lines if l.startswith("work "))
    return {
        "what": lines[0],
        "wall": wall,
        "cpu": usage.ru_utime + usage.ru_stime,
        "work": work,
        "rss": usage.ru_maxrss / 1024.0,
    }


def summary(runs, key):
    values = [r[key] for r in runs]
    return min(values), statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=0)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("jobs", nargs="+")
    args = parser.parse_args()
    if len(args.jobs) % 4:
        sys.exit("give JOB FILE OURS PEER for each job")
    os.sched_setaffinity(0, {args.core})  # the children inherit the core
    ok = True
    for j in range(0, len(args.jobs), 4):
        job, file, ours, peer = args.jobs[j:j + 4]
        mb = os.path.getsize(file) / 1e6
        runs = {"ours": [], "peer": []}
        load = os.getloadavg()  # other programs on the machine skew the times
        commands = {"ours": [ours, "--job", job, file], "peer": [peer, file]}
        for r in range(args.rounds):
            order = ("ours", "peer") if r % 2 == 0 else ("peer", "ours")
            for who in order:
                runs[who].append(run(commands[who]))
        what = {who: runs[who][0]["what"] for who in runs}
        print(f"== {job}: {os.path.basename(file)} ({mb:.1f} MB), {args.rounds} rounds on core "
              f"{args.core}, load {load[0]:.1f} before, {os.getloadavg()[0]:.1f} after; "
              f"best / median")
        print(f"   {'':5} {'whole process':>17} {'processor time':>17} {'work (in process)':>19}"
              f" {'MB/s (work)':>12} {'peak MB':>8}")
        for who in ("ours", "peer"):
            wall, cpu, work = (summary(runs[who], k) for k in ("wall", "cpu", "work"))
            rss = max(r["rss"] for r in runs[who])
            print(f"   {who:5} {wall[0]:7.3f} / {wall[1]:.3f} s {cpu[0]:7.3f} / {cpu[1]:.3f} s"
                  f" {work[0]:8.3f} / {work[1]:.3f} s {mb / work[0]:6.0f} / {mb / work[1]:<5.0f}"
                  f" {rss:8.1f}")
        ratios = []
        for key, name in (("wall", "whole process"), ("cpu", "processor time"),
                          ("work", "work")):
            best = summary(runs["peer"], key)[0] / summary(runs["ours"], key)[0]
            median = summary(runs["peer"], key)[1] / summary(runs["ours"], key)[1]
            ratios.append(f"{name} {best:.2f} / {median:.2f}")
        print("   peer / ours (above 1: ours faster): " + ", ".join(ratios))
        if what["ours"] != what["peer"]:
            print(f"   the counts differ: ours '{what['ours']}', peer '{what['peer']}'")
            ok = False
        else:
            print(f"   both counted: {what['ours']}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
