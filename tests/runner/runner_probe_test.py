#!/usr/bin/env python3
"""Checks that running each test in a process of its own (--lx_each_in_own_process) keeps the
tests apart and reports every failure: a planted failure, a crash and a hang each fail the run
and are named, and a test that only passes without an earlier test's state passes there while
it fails when the executable runs whole."""
import os
import subprocess
import sys
import time

probe = sys.argv[1]
failures = []


def run(args, env_extra=None, timeout=60):
    env = dict(os.environ)
    env.update({"ASAN_OPTIONS": "detect_leaks=0", "QT_QPA_PLATFORM": "offscreen"})
    env.update(env_extra or {})
    started = time.monotonic()
    done = subprocess.run([probe] + args, env=env, capture_output=True, text=True,
                          timeout=timeout)
    return done.returncode, done.stdout + done.stderr, time.monotonic() - started


def expect(case, condition, output):
    if not condition:
        failures.append(f"{case}:\n{output}")


each = ["--lx_each_in_own_process", "--lx_jobs=2"]
rc, out, _ = run(each)
expect("apart", rc == 0 and "5 tests, each in a process of its own: 0 failed" in out, out)
rc, out, _ = run([])
expect("whole", rc != 0 and "Probe.BSeesNoStateLeftBehind" in out, out)
rc, out, _ = run(each, {"LX_PROBE_FAIL": "1", "LX_PROBE_CRASH": "1"})
expect("failures", rc == 1 and "0 failed" not in out and "2 failed" in out
       and "planted failure" in out and "[  FAILED  ] Probe.FailsWhenAsked" in out
       and "[  FAILED  ] Probe.CrashesWhenAsked" in out
       and "Probe.CrashesWhenAsked failed in a process of its own (signal 6)" in out, out)
rc, out, took = run(each + ["--lx_timeout=1"], {"LX_PROBE_HANG": "1"})
expect("hang", rc == 1 and "Probe.HangsWhenAsked failed in a process of its own (killed after 1 s)"
       in out and took < 30, out)
rc, out, _ = run(each + ["--gtest_filter=Probe.A*"])
expect("filter refused", rc == 2 and "takes no filter" in out, out)

for f in failures:
    print("FAILED", f)
sys.exit(1 if failures else 0)
