"""Runs a function in a forked child with a time limit, so that a crash or a hang fails one row instead of
ending the run. The child sends back what the function returns (JSON), or the signal or time-out is
reported as the finding."""
import json
import os
import select
import signal
import time


# The thread sanitizer's runtime refuses a thread started in the child of a threaded process, and
# the library's simulations start threads: under it the function runs in this process (a crash
# still ends the run, loudly), since what that run checks is the threads, not the isolation.
THREAD_SANITIZED = "tsan" in os.environ.get("LD_PRELOAD", "")


def run_forked(function, limit=60.0):
    """(status, value): ("ok", what function returned), ("signal", number), ("timeout", None) or
    ("error", text) when the child raised."""
    if THREAD_SANITIZED:
        try:
            return tuple(json.loads(json.dumps(["ok", function()])))
        except Exception as error:  # noqa: BLE001 - any escape is reported, not raised
            return "error", f"{type(error).__name__}: {error}"[:2000]
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:  # the child: never returns into the caller's code
        os.close(read_end)
        try:
            payload = json.dumps(["ok", function()])
        except BaseException as error:  # noqa: B902 - any escape is reported, not raised
            payload = json.dumps(["error", f"{type(error).__name__}: {error}"[:2000]])
        with os.fdopen(write_end, "w") as out:
            out.write(payload)
        os._exit(0)
    os.close(write_end)
    chunks, deadline = [], time.monotonic() + limit
    with os.fdopen(read_end, "r") as source:
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                return "timeout", None
            ready, _, _ = select.select([source], [], [], min(remaining, 1.0))
            if ready:
                chunks.append(source.read())  # the child writes once, at its end
                break
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        return "signal", os.WTERMSIG(status)
    text = "".join(chunks)
    if not text:
        return "signal", None
    return tuple(json.loads(text))
