"""Processes and waits for the end-to-end tests: every wait has a time-out and every
process started here is ended, by its own id, when the test finishes."""

import ctypes
import os
import signal
import subprocess
import sys
import time

SKIP = 77  # CTest's skip code (SKIP_RETURN_CODE)


def sanitized():
    """The sanitizers the program under test was built with (scripts/sanitize says so in
    TANDOR_SANITIZED), or an empty string for a normal build."""
    return os.environ.get("TANDOR_SANITIZED", "")


class Failure(Exception):
    """A check that failed; the message says what was seen."""


def log(message):
    print(message, flush=True)


def end_with_parent():
    """This process gets SIGTERM when its parent ends, so nothing outlives a killed test."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def own_session_ending_with_parent():
    end_with_parent()
    os.setsid()


def wait_until(predicate, timeout, what, interval=0.05):
    """Calls predicate until it returns a true value, which is returned; raises Failure
    after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Processes:
    """The processes a test starts, each in a session of its own."""

    def __init__(self, work):
        self.work = work
        self.started = []

    def start(self, name, argv, env, stdin=subprocess.DEVNULL):
        out = open(os.path.join(self.work, name + ".out"), "wb")
        err = open(os.path.join(self.work, name + ".err"), "wb")
        process = subprocess.Popen(argv, env=env, stdin=stdin, stdout=out, stderr=err,
                                   preexec_fn=own_session_ending_with_parent)
        out.close()
        err.close()
        self.started.append((name, process))
        return process

    def stop(self, process, sig=signal.SIGTERM, grace=5.0):
        return stop_group(process, sig, grace)

    def stop_all(self):
        for name, process in reversed(self.started):
            if process.poll() is None:
                self.stop(process, grace=3.0)


def stop_group(process, sig=signal.SIGTERM, grace=5.0):
    """Sends `sig` to the group of a process started in a session of its own, then SIGKILL
    after `grace` seconds; returns its exit code."""
    if process.poll() is not None:
        return process.returncode
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass
    try:
        return process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        return process.wait(timeout=5)


def run(argv, env, timeout=10.0):
    """Runs a short command; returns (exit code, standard output). A command that does
    not finish in time counts as failed."""
    try:
        result = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=timeout, preexec_fn=own_session_ending_with_parent)
    except subprocess.TimeoutExpired:
        return -1, ""
    return result.returncode, result.stdout.decode("utf-8", "replace")


def check_tools(tools):
    """Exits with the skip code when a tool is missing (scripts/install-deps installs them)."""
    import shutil
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        log("SKIP: missing " + ", ".join(missing) + " (scripts/install-deps installs them)")
        sys.exit(SKIP)


def tail(path, lines=15):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
    except OSError:
        return ""
    return "\n".join(text.splitlines()[-lines:])
