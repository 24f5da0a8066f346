#!/usr/bin/env python3
"""Fails or kills every writing system call of a tool, one at a time.

A tool runs once undisturbed on a small data set in a throw-away directory,
under strace, which lists its system calls. Then, for every call of each
kind that writes (an open for writing, write, ftruncate, fsync, fdatasync,
rename, close and exit_group, and also fchown, fchmod, fsetxattr and
unlink) and every N from the first such call to the last, the tool runs again on a fresh copy of the data set, once with its
N-th call of that kind failing with EIO and once killed by SIGKILL as it
makes that call (strace's inject=SYSCALL:error=EIO:when=N and
inject=SYSCALL:signal=KILL:when=N). After each step:

- the bulletin is the old one or a beginning of the new one, and every
  other file is its old bytes or its new bytes;
- a staged file is left only by a killed run;
- a run that fails gives the tool's documented status for a failed write,
  with its message; a run that exits 0 leaves every file as the
  undisturbed run did;
- the next undisturbed run succeeds and leaves what the undisturbed run did.

It prints how many calls of each kind were swept, and what came of them.

Usage: tests/fault_sweep.py SCENARIO PROGRAM CLOCK_PRELOAD
  SCENARIO is run, import, check-fix or export; PROGRAM the tool it runs.
"""
import calendar
import collections
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

STRACE = "/usr/bin/strace"
# The kinds of system call that write, each with the names the C library
# may use for it.
KINDS = {
    "open": ["openat", "open", "creat"],
    "write": ["write", "writev", "pwrite64"],
    "ftruncate": ["ftruncate"],
    "fsync": ["fsync", "fdatasync"],
    "rename": ["rename", "renameat", "renameat2"],
    "close": ["close"],
    "exit": ["exit_group"],
    # What else changes the file system: a staged file's owner, mode and
    # access list, and the removal of a staged or stale file.
    "attributes": ["fchown", "fchmod", "fsetxattr"],
    "unlink": ["unlink", "unlinkat"],
}
WRITE_FLAGS = re.compile(r"\b(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND)\b")
# The tools make no pipe of their own: a write into one other than standard
# output or error is the address sanitizer's runtime probing memory, no
# call of the tool's.
SANITIZER_PROBE = re.compile(r"^\d+\s+write\((?![12]<)\d+<pipe:")
STAGED = re.compile(r"(^|/)\.yestral-new\.")
LOCK = re.compile(r"(^|/)\.yestral\.lock$")
VERBOSE = os.environ.get("YESTRAL_SWEEP_VERBOSE") == "1"  # every step with its call
RUN_LIMIT = 20  # seconds for one run of a tool: a hung tool fails the sweep


def noon_utc(year, month, day):
    return calendar.timegm((year, month, day, 12, 0, 0, 0, 0, 0))


MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"]


def day_file(records, crlf=False):
    end = "\r\n" if crlf else "\n"
    return "".join(record + end for record in records + ["z"]).encode()


# --- The data sets ------------------------------------------------------------

def run_scenario():
    """yestral over a longer old bulletin, writing a bulletin of several buffers."""
    events = [f"S07 Event number {number} of a long day" for number in range(4000)]
    return {
        "files": {
            "yestral.cfg": b"data/\ntoday.txt\n",
            "data/yest.jun": day_file(events + ["B07 Someone born in June", "S08 tomorrow"]),
            "data/wit.wit": day_file(["W0607 A witty remark.", "W0608 another"]),
            "today.txt": b"an old bulletin line that must never follow a new one\r\n" * 8000,
        },
        "arguments": [],
        "moment": noon_utc(2026, 6, 7),
        "stream": {"today.txt"},  # a beginning of the new bytes will do
        "failure_status": 1,
        "message": "Bulletin File Not Written",
    }


def gone_process():
    """The id of a process that has ended, as a killed writer's would be."""
    child = subprocess.run(["/bin/sh", "-c", "echo $$"], capture_output=True, check=True)
    return int(child.stdout)


def import_scenario():
    """A small calendar file into a small data set: a LF file, a CR LF file, a
    new file, and the staged file of a killed writer, which the import removes."""
    return {
        "files": {
            f"data/.yestral-new.{gone_process()}.yest.jun.AbCdEf": b"left by a killed writer",
            "yestral.cfg": b"data/\ntoday.txt\n",
            "data/yest.jan": day_file(["S02 already here"]),
            "data/yest.jun": day_file(["S01 also here", "B07 Ada"], crlf=True),
            "data/wit.wit": day_file(["W0607 Quip"]),
            "events.cal": (b"01/09\tA January entry\n06/07\tA June entry\n\tcontinued on a second line\n"
                           b"Mar 3\tThe first March entry\nJun 8\tAnother June entry\n"),
        },
        "arguments": ["calendar", "events.cal"],
        "moment": noon_utc(2026, 6, 7),
        "stream": set(),
        "failure_status": 2,
        "message": "Input/output error",  # the system's reason for the failed call
    }


def check_fix_scenario():
    """--fix on a small data set with traps in two day files and the witticisms."""
    files = {f"data/yest.{month}": day_file([f"S02 clean in {month}"]) for month in MONTHS}
    return {
        "files": files | {
            "yestral.cfg": b"data/\ntoday.txt\n",
            "data/yest.jun": b"\xef\xbb\xbfS01 one\r\nB12, glued to its key\r\nS04 the zither plays\r\n"
                             b"S05 a lone\rCR\r\nS06 trailing blank \r\nz\r\n",
            "data/yest.jul": day_file(["S03 meet the zoo keeper", "s04 lower case key"]),
            "data/wit.wit": day_file(["W0607, glued", "W0608 fine"]),
        },
        "arguments": ["--fix"],
        "moment": noon_utc(2026, 6, 7),
        "stream": set(),
        "failure_status": 2,
        "message": "Input/output error",  # the system's reason for the failed call
    }


def export_scenario():
    """The whole small data set as one iCalendar file, over an old one."""
    files = {"yestral.cfg": b"data/\ntoday.txt\n", "data/wit.wit": day_file(["W0607 Quip"]),
             "out.ics": b"an old calendar\r\n" * 100}
    for number, month in enumerate(MONTHS, start=1):
        files[f"data/yest.{month}"] = day_file([f"S0{number % 9 + 1} An event in {month}",
                                                       f"B1{number % 9} A birthday in {month}"])
    return {
        "files": files,
        "arguments": ["icalendar", "-o", "out.ics"],
        "moment": noon_utc(2026, 6, 7),
        "stream": set(),
        "failure_status": 2,
        "message": "Input/output error",  # the system's reason for the failed call
    }


SCENARIOS = {"run": run_scenario, "import": import_scenario, "check-fix": check_fix_scenario,
             "export": export_scenario}


# --- Running and looking --------------------------------------------------------

class Tool:
    def __init__(self, program, clock, scenario):
        self.program = str(pathlib.Path(program).resolve())
        self.scenario = scenario
        self.tracee_environment = {
            "PATH": "/usr/bin:/bin", "TZ": "UTC", "NO_COLOR": "1", "LC_ALL": "C.UTF-8",
            "LD_PRELOAD": str(pathlib.Path(clock).resolve()),
            "YESTRAL_FIXED_TIME": str(scenario["moment"]),
        }

    def command(self):
        return [self.program] + self.scenario["arguments"]

    def run(self, directory, home):
        environment = dict(self.tracee_environment, HOME=str(home))
        return subprocess.run(self.command(), cwd=directory, env=environment, capture_output=True,
                              timeout=RUN_LIMIT, check=False)

    def traced(self, directory, home, trace, names, inject=None):
        words = [STRACE, "-f", "-qq", "-y", "-o", str(trace), "-e", "trace=" + ",".join(names)]
        if inject:
            words += ["-e", "inject=" + inject]
        # LeakSanitizer cannot work under a tracer; the untraced runs keep it.
        environment = dict(self.tracee_environment, HOME=str(home), ASAN_OPTIONS="detect_leaks=0")
        for name, value in environment.items():
            words += ["-E", f"{name}={value}"]
        return subprocess.run(words + self.command(), cwd=directory, env={"PATH": "/usr/bin:/bin"},
                              capture_output=True, timeout=RUN_LIMIT, check=False)


def snapshot(root):
    """Every file below `root` by its relative name, with its bytes."""
    files = {}
    for path in sorted(root.rglob("*")):
        if path.is_file() and not path.is_symlink():
            files[path.relative_to(root).as_posix()] = path.read_bytes()
    return files


def calls_by_thread(trace):
    """(thread, name, line) of every call in the trace, in order."""
    calls = []
    for line in trace.read_text(errors="replace").splitlines():
        match = re.match(r"^(\d+)\s+([a-z_0-9]+)\(", line)
        if match:
            calls.append((match.group(1), match.group(2), line))
    return calls


def sweep_points(calls):
    """For each system call name, the numbers N whose N-th call is swept.

    strace counts the calls of each name in each thread, so N runs to the
    most that any thread made; an open counts only when it opens for writing.
    """
    numbered = collections.defaultdict(list)  # (thread, name) -> lines
    for thread, name, line in calls:
        numbered[(thread, name)].append(line)
    points = collections.defaultdict(set)
    for (thread, name), lines in numbered.items():
        for number, line in enumerate(lines, start=1):
            if name in KINDS["open"] and not WRITE_FLAGS.search(line):
                continue
            if SANITIZER_PROBE.search(line):
                continue
            points[name].add(number)
    return {name: sorted(numbers) for name, numbers in points.items()}


def tampered_call(trace, killed):
    """The line of the call that was failed or killed, or None when none was."""
    lines = trace.read_text(errors="replace").splitlines()
    if killed:
        if not any("killed by SIGKILL" in line for line in lines):
            return None
        calls = [line for line in lines if re.match(r"^\d+\s+[a-z_0-9]+\(", line)]
        return calls[-1] if calls else None
    return next((line for line in lines if "(INJECTED)" in line), None)


def target_of(call, work):
    """What the call was made on, in a few words, for the counts."""
    if re.match(r"^\d+\s+exit_group\(", call):
        return "the tool's end"
    match = re.match(r"^\d+\s+[a-z_0-9]+\((\d+)<([^>]*)>", call)
    if not match:
        return "a name"
    descriptor, path = int(match.group(1)), match.group(2)
    if descriptor in (1, 2):
        return "standard output or error"
    if not path.startswith(str(work)):
        return "a file of the system (the loader's, the locale's)"
    if STAGED.search(path):
        return "a staged file"
    if LOCK.search(path):
        return "the lock file"
    if os.path.isdir(path):
        return "a directory"
    return "a file the tool reads"


def is_message_write(call):
    return re.match(r"^\d+\s+(write|writev)\((1|2)<", call) is not None


class Sweep:
    def __init__(self, tool, work):
        self.tool = tool
        self.work = work
        self.template = work / "template"
        for name, data in tool.scenario["files"].items():
            path = self.template / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        self.old = self.comparable(snapshot(self.template))
        self.faults = []
        self.counts = collections.Counter()  # (name, outcome) -> steps
        self.passed_over = collections.Counter()  # (name, what it was made on) -> failed calls
        self.points = {}

    @staticmethod
    def comparable(files):
        """The files whose bytes the promise is about: not the lock file."""
        return {name: data for name, data in files.items() if not LOCK.search(name)}

    def fresh_copy(self, name):
        directory = self.work / name
        if directory.exists():
            shutil.rmtree(directory)
        shutil.copytree(self.template, directory / "set", symlinks=True)
        (directory / "home").mkdir()
        return directory / "set", directory / "home"

    def reference(self):
        """The undisturbed run: its calls, its files, its status, and a second run's."""
        directory, home = self.fresh_copy("reference")
        names = [name for kind in KINDS.values() for name in kind]
        trace = self.work / "reference.trace"
        outcome = self.tool.traced(directory, home, trace, names)
        self.status = outcome.returncode
        if self.status not in (0, 1):
            raise SystemExit(f"the undisturbed run ended with status {self.status}: {outcome.stderr.decode()}")
        self.new = self.comparable(snapshot(directory))
        if self.new == self.old:
            raise SystemExit("the undisturbed run changed nothing: the sweep would show nothing")
        self.points = sweep_points(calls_by_thread(trace))
        again = self.tool.run(directory, home)
        self.statuses_again = {self.status, again.returncode}
        if self.comparable(snapshot(directory)) != self.new:
            raise SystemExit("a second undisturbed run changed the files again")

    def judge(self, where, name, killed, outcome, trace, directory, home):
        after = self.comparable(snapshot(directory))
        stream = self.tool.scenario["stream"]
        problems = []
        leftovers = sorted(set(after) - set(self.old) - set(self.new))
        settled = {file: data for file, data in after.items() if file not in leftovers}
        for file in sorted(set(self.old) | set(self.new) | set(after)):
            if file in leftovers:
                continue
            now, before, wanted = after.get(file), self.old.get(file), self.new.get(file)
            if now == before or now == wanted:
                continue
            if file in stream and now is not None and wanted is not None and wanted.startswith(now):
                continue
            problems.append(f"{file} is neither its old bytes nor its new ones"
                            + (" nor a beginning of them" if file in stream else "")
                            + f" ({len(now) if now is not None else 'missing'} bytes)")
        call = tampered_call(trace, killed)
        if call is None:
            outcome_name = "not reached"
            if outcome.returncode != self.status or after != self.new:
                problems.append("the call was not reached, and the run did not end as the undisturbed one")
        elif killed:
            outcome_name = "killed"
            if outcome.returncode != -9:
                problems.append(f"killed, yet status {outcome.returncode}")
            if leftovers and not all(STAGED.search(file) for file in leftovers):
                problems.append(f"left files that are not staged ones: {leftovers}")
            if leftovers:
                self.counts[(name, "killed, a staged file left (of those above)")] += 1
            if settled == self.old:
                outcome_name = "killed, every file as before"
            elif settled == self.new:
                outcome_name = "killed, every file new"
            elif any(settled.get(file) not in (self.old.get(file), self.new.get(file)) for file in stream):
                outcome_name = "killed, a beginning of the new bulletin"
            else:
                outcome_name = "killed, some files new, the others as before"
        else:
            messages = (outcome.stdout + outcome.stderr).strip()
            if leftovers:
                problems.append(f"a failed call left {leftovers}")
            if b"cannot be preloaded" in outcome.stderr:
                # The loader ran the tool without the clock, at today's date:
                # only what it left of the files tells.
                outcome_name = "run without the clock preload"
            elif outcome.returncode == self.tool.scenario["failure_status"]:
                outcome_name = "failed with its message"
                wanted = self.tool.scenario["message"]
                if not is_message_write(call) and wanted.encode() not in messages:
                    problems.append(f"status {outcome.returncode} without \"{wanted}\" in its message: "
                                    f"{messages.decode(errors='replace')[-300:]}")
            elif outcome.returncode == self.status:
                outcome_name = "failure passed over, run complete"
                self.passed_over[(name, target_of(call, self.work))] += 1
                if after != self.new:
                    problems.append(f"status {outcome.returncode} after the failed call, "
                                    "but the files are not those of the undisturbed run")
            elif outcome.returncode == 127 and b"error while loading shared libraries" in outcome.stderr:
                outcome_name = "not started by the loader"
                if after != self.old:
                    problems.append("the loader refused to start the tool, yet files changed")
            else:
                outcome_name = "other status"
                problems.append(f"status {outcome.returncode}: {outcome.stderr.decode(errors='replace')[-300:]}")
        self.counts[(name, outcome_name)] += 1
        if VERBOSE:
            print(f"{where}: {outcome_name} (status {outcome.returncode})\n    {call}")
        # The next undisturbed run over what was left.
        again = self.tool.run(directory, home)
        again_all = self.comparable(snapshot(directory))
        again_files = {file: data for file, data in again_all.items() if file not in leftovers}
        if settled != self.new and any(file in again_all for file in leftovers):
            problems.append("the next run wrote, yet left the killed run's staged files")
        if again.returncode not in self.statuses_again:
            problems.append(f"the next undisturbed run ended with status {again.returncode}: "
                            f"{again.stderr.decode(errors='replace')[-300:]}")
        elif again_files != self.new:
            problems.append("the next undisturbed run did not leave the files of the undisturbed run")
        for problem in problems:
            self.faults.append(f"{where}: {problem}\n    call: {call}")

    def step(self, name, number, killed):
        action = "signal=KILL" if killed else "error=EIO"
        where = f"{name} #{number} {'killed' if killed else 'failed'}"
        directory, home = self.fresh_copy("step")
        trace = self.work / "step.trace"
        outcome = self.tool.traced(directory, home, trace, [name], f"{name}:{action}:when={number}")
        self.judge(where, name, killed, outcome, trace, directory, home)

    def run(self):
        self.reference()
        for names in KINDS.values():
            for name in names:
                for number in self.points.get(name, []):
                    for killed in (False, True):
                        self.step(name, number, killed)


def main(arguments):
    if len(arguments) != 3 or arguments[0] not in SCENARIOS:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    scenario_name, program, clock = arguments
    if not os.access(STRACE, os.X_OK):
        print(f"fault sweep: {STRACE} is needed (the Makefile's TEST_PACKAGES has strace)", file=sys.stderr)
        return 1
    tool = Tool(program, clock, SCENARIOS[scenario_name]())
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="yestral-fault-sweep-") as work:
        sweep = Sweep(tool, pathlib.Path(work))
        sweep.run()
    seconds = time.monotonic() - started
    program_name = pathlib.Path(program).name + " " + " ".join(tool.scenario["arguments"])
    total = 0
    print(f"{program_name.strip()}: undisturbed status {sweep.status}")
    for kind, names in KINDS.items():
        for name in names:
            numbers = sweep.points.get(name, [])
            if not numbers:
                continue
            total += len(numbers)
            mine = {outcome: count for (counted, outcome), count in sweep.counts.items() if counted == name}
            mine = dict(sorted(mine.items(), key=lambda item: ("(of those above)" in item[0], item[0])))
            failed = ", ".join(f"{count} {outcome}" for outcome, count in mine.items()
                               if not outcome.startswith("killed"))
            killed = ", ".join(f"{count} {outcome.removeprefix('killed, ')}" for outcome, count in mine.items()
                               if outcome.startswith("killed"))
            print(f"  {kind:10} {name:10} {len(numbers):4} calls\n    failed: {failed}\n    killed: {killed}")
    print(f"  {total} calls, {2 * total} steps, {seconds:.1f} s, {len(sweep.faults)} faults")
    print("  failures passed over with every file as the undisturbed run left it:")
    for (name, target), count in sorted(sweep.passed_over.items()):
        print(f"    {count:3} {name} on {target}")
    for fault in sweep.faults:
        print("FAULT " + fault)
    return 1 if sweep.faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
