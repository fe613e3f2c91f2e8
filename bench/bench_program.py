"""What the program's cost scripts share: the end-to-end harness (tests/e2e/e2e_program.py)
with a JACK buffer of the script's choice, default arguments for a run from the source
tree, a dense 16-track pattern to play, and the process's CPU time read from /proc.
"""

import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
E2E = os.path.join(SOURCE, "tests", "e2e")
sys.path.insert(0, E2E)

import e2e_program  # noqa: E402
from e2e_program import ProgramRun, RATE  # noqa: E402
from e2e_support import log, run  # noqa: E402

FIXTURE = os.path.join(E2E, "fixtures", "OneBar.tnpt")
USER_STORE_ID = "e41c265f-4c7b-48dd-9c7a-4ee3f545403e"
PATTERN_NAME = "Dense16.tnpt"
TICKS = os.sysconf("SC_CLK_TCK")


def default_arguments(work_name):
    """Adds --program, --resources and --work for a run from the source tree when missing,
    and takes --realtime (see `realtime_server`)."""
    realtime_server()
    given = set(arg.split("=", 1)[0] for arg in sys.argv[1:])
    # The work folder holds the virtual display's frame buffer, a file every repaint writes:
    # on a disk, its write-back (and the recordings') would be measured with the program. A
    # musician's display has no such file, so it goes into memory where the machine has it.
    scratch = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else "/tmp"
    defaults = [("--program", os.path.join(SOURCE, "build", "stage", "bin", "TandorVirazov")),
                ("--resources", os.path.join(SOURCE, "desktop", "resources")),
                ("--work", os.path.join(scratch, "%s-%d" % (work_name, os.getuid())))]
    for flag, value in defaults:
        if flag not in given:
            sys.argv += [flag, value]


def option(name, default):
    """--name VALUE from the command line, passed on to the run on the virtual display
    through the environment; `default`'s type."""
    variable = "TANDOR_BENCH_" + name.upper()
    flag = "--" + name
    if flag in sys.argv:
        at = sys.argv.index(flag)
        os.environ[variable] = sys.argv[at + 1]
        del sys.argv[at:at + 2]
    return type(default)(os.environ.get(variable, default))


def realtime_server():
    """Whether the JACK server runs real-time, as a musician's does by default: --realtime 1
    or 0, or when not given, real-time wherever this machine lets a process take
    SCHED_FIFO. A server without it counts the scheduler's fairness to every client's
    thread, not what the clients cost."""
    chosen = option("realtime", -1)
    if chosen < 0:
        try:
            chosen = int(subprocess.run(["chrt", "--fifo", "1", "true"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0)
        except OSError:
            chosen = 0
        os.environ["TANDOR_BENCH_REALTIME"] = str(chosen)
    return bool(chosen)


def last_pattern(relative):
    return ("\t<PatternMode>\n\t\t<LastPattern>\n\t\t\t<Filesystem>\n"
            "\t\t\t\t<FilesystemId>%s</FilesystemId>\n\t\t\t\t<FilesystemName>User</FilesystemName>\n"
            "\t\t\t</Filesystem>\n\t\t\t<FilePath>%s</FilePath>\n\t\t</LastPattern>\n\t</PatternMode>\n"
            % (USER_STORE_ID, relative))


def dense_pattern(path):
    """The one-bar fixture with every one of its 16 tracks playing a note on each
    sixteenth, the pads of each track taken in turn."""
    tree = ElementTree.parse(FIXTURE)
    for number, track in enumerate(tree.getroot().iter("Track")):
        events = track.find("EventList")
        for event in list(events):
            events.remove(event)
        for step in range(16):
            event = ElementTree.SubElement(events, "NoteEvent")
            for tag, value in (("Note", (number + step) % 12), ("Volume", 1), ("When", step * 24),
                               ("Offset", 0), ("Duration", -1)):
                ElementTree.SubElement(event, tag).text = str(value)
    tree.write(path, encoding="unicode")


class BenchRun(ProgramRun):
    """The harness's run with a JACK buffer of `period` frames and pattern mode opened on
    the dense pattern. The program's latency setting asks for the same buffer: with its
    default (1,024 frames) PortAudio would gather several of JACK's buffers and have the
    program render them all in one of JACK's cycles."""

    period = e2e_program.PERIOD

    def prepare_home(self, last_mode="Pattern", nodes=None):
        if nodes is None:
            nodes = last_pattern("patterns/" + PATTERN_NAME)
        nodes += "\t<SystemSettings>\n\t\t<BufferSize>%d</BufferSize>\n\t</SystemSettings>\n" % self.period
        super().prepare_home(last_mode, nodes)
        with open(os.path.join(self.config, "vozozuzu.conf"), "w") as f:
            f.write(e2e_program.ENGINE_PREFERENCES.replace(
                "<buffer_size>%d<" % e2e_program.PERIOD, "<buffer_size>%d<" % self.period))
        patterns = os.path.join(self.user_store, "patterns")
        os.makedirs(patterns, exist_ok=True)
        dense_pattern(os.path.join(patterns, PATTERN_NAME))

    def start_jack(self):
        self.env = self.environment()
        scheduling = "--realtime" if realtime_server() else "--no-realtime"
        log("JACK server: %s, %d frames at %d Hz" % (scheduling[2:], self.period, RATE))
        self.processes.start("jackd", ["jackd", scheduling, "-n", self.server, "-d", "dummy",
                                       "-r", str(RATE), "-p", str(self.period)], self.env)
        from e2e_support import wait_until
        wait_until(lambda: "system:playback_1" in self.jack_ports(), 20, "the JACK server", 0.2)

    def toggle_play(self):
        self.key("space", pause=0)


def cpu_seconds(pid):
    """User and system CPU time of a process, all its threads together."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def threads(pid):
    """Per thread: name -> (CPU seconds, context switches), threads of one name summed."""
    result = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                head, rest = f.read().rsplit(")", 1)
            name = head.split("(", 1)[1]
            fields = rest.split()
            switches = 0
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except OSError:
            continue
        cpu = (int(fields[11]) + int(fields[12])) / TICKS
        key = "%s/%s" % (name, tid)
        result[key] = (cpu, switches)
    return result


def realtime_thread_faults(pid):
    """Page faults (minor and major) taken so far by the process's real-time threads (the
    audio thread, under a real-time server); None when it has none. Each is a trip into the
    kernel, and may wait there on the process's memory map."""
    total, found = 0, False
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[38]) in (os.SCHED_FIFO, os.SCHED_RR):
            found = True
            total += int(fields[7]) + int(fields[9])
    return total if found else None


def measure_cpu(pid, seconds):
    """Share of one core the process used over `seconds`, and the busiest threads with
    their share and wake-ups a second."""
    before, threads_before, began = cpu_seconds(pid), threads(pid), time.monotonic()
    time.sleep(seconds)
    after, threads_after, took = cpu_seconds(pid), threads(pid), time.monotonic() - began
    busiest = []
    for key, (cpu, switches) in threads_after.items():
        cpu0, switches0 = threads_before.get(key, (0.0, 0))
        busiest.append(((cpu - cpu0) / took, (switches - switches0) / took, key))
    busiest.sort(reverse=True)
    return (after - before) / took, busiest


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def report_threads(busiest, count=6):
    for share, wakes, key in busiest[:count]:
        log("    %-28s %5.1f %% of a core, %6.0f wake-ups/s" % (key, 100 * share, wakes))


def jack_xruns(work):
    """XRun lines jackd printed so far."""
    try:
        with open(os.path.join(work, "jackd.err"), errors="replace") as f:
            return sum(1 for line in f if "XRun" in line)
    except OSError:
        return 0


__all__ = ["BenchRun", "default_arguments", "measure_cpu", "load", "report_threads", "jack_xruns",
           "realtime_thread_faults",
           "log", "option", "run", "RATE"]
