#!/usr/bin/python3
"""Runs the example commands of README.md and docs/*.md against kv27-sim.

usage: manual_examples.py SOURCE_DIR KV27_CTL KV27_SIM KV27_CONSOLE

Which lines are examples
  Every fenced block marked ```sh is a sequence, run top to bottom; each of
  its lines that starts with kv27-ctl, kv27-sim or kv27-console (with or
  without build/ before it) is an example. Other lines of such a block
  (./run, ser2net, sudo ...) are not run here, and blocks marked ini, json,
  yaml or text are never run. A new example is therefore checked unless it is
  named in SKIPPED below, with the reason.

What a line's comment says
  An example must end with exit status 0 unless its comment (after #) says
  "exit status N". A comment with "Ctrl+C" means the command runs until it is
  interrupted: it gets SIGINT once it has written its first line (to standard
  output, or to the file its output is redirected to) and must then end as
  above. ENDED_EARLY lists examples that would end by themselves but only
  after a long while; they are interrupted the same way.

The virtual modules
  A kv27-sim line ending in & starts a module that runs until the block ends;
  the test then stops it with SIGTERM, and it must end with 0 and take its
  link away. A kv27-sim line without & that is not --help or --version runs
  until stopped too: it gets SIGINT once it is up. A block with a kv27-ctl
  example that starts no module itself gets one: kv27-sim at station 1,
  9600 8N1.

Placeholders
  - COMn: COM3, as the pages map it, and every other COM number of a block
    are mapped, in a settings file of the test's own, to the block's first
    module; so is /dev/ttyUSB0.
  - A link path (--link /tmp/kv27-sim) is moved into the test's own folder,
    in the kv27-sim line and in every later line of the page that names it.
  - --listen HOST:PORT listens on a port the system picks; HOST:PORT in later
    lines of the block is that address.
  - Files: each page runs in a folder of its own, in which plant-a.json and
    plan.json hold the profile example of docs/profiles.md. Files a block
    writes (cert.pdf, run.csv) stay for the page's later blocks.
  - Standard input: a kv27-ctl example reads one line, SN-0001, as a barcode
    scanner types a serial number (--ask-serial), then its end.
  - The settings file sets [Calibration] WindowSeconds=5 (the shortest the
    calibration page allows), so that a calibration takes seconds.

Links
  Every relative link of the pages (a picture, a schema, another page and its
  heading) must lead somewhere.

The test gives every program a home and XDG folders of its own, and leaves
nothing running.
"""
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = {
    "build/kv27-console --lang en": "opens the window: needs a display and someone to look at it",
    "build/kv27-console --lang zh": "opens the window: needs a display and someone to look at it",
    "build/kv27-console --fast-replies": "opens the window: needs a display and someone to look at it",
    "build/kv27-ctl --port COM3 calibrate --points 0,50,100 --serial SN-0042 --certificate cert.pdf":
        "asks at every point for the bath to be set and the references typed in",
    "build/kv27-ctl set baud 19200 --port rfc2217://127.0.0.1:2217":
        "needs ser2net serving the page's ser2net.yaml",
    "build/kv27-ctl read temps --port rfc2217://127.0.0.1:2217 --baud 19200":
        "needs ser2net serving the page's ser2net.yaml",
}

ENDED_EARLY = {
    "build/kv27-ctl listen --port COM3 --seconds 60 --csv --pcap bus.pcap": "listens for a minute",
}

PROGRAM = re.compile(r"^(?:build/)?(kv27-ctl|kv27-sim|kv27-console)(?=\s|$)")
FENCE = re.compile(r"^\s*```\s*(\S*)\s*$")
COM = re.compile(r"\bCOM(\d+)\b", re.IGNORECASE)
RUN_BOUND_S = 90  # only guards a hang: the slowest example, a calibration, takes about 15 s
FIRST_LINE_BOUND_S = 20
STOP_BOUND_S = 10


class Example:
    def __init__(self, page, line, text):
        self.page, self.line = page, line
        self.command, self.comment = split_comment(text)
        self.program = PROGRAM.match(self.command).group(1)
        self.background = self.command.endswith("&")
        if self.background:
            self.command = self.command[:-1].rstrip()
        found = re.search(r"exit status (\d+)", self.comment)
        self.expected = int(found.group(1)) if found else 0
        self.interrupted = "Ctrl+C" in self.comment or self.command in ENDED_EARLY

    def where(self):
        return f"{self.page}:{self.line}"


def split_comment(text):
    """The command and its comment: a # outside quotes after a blank starts it."""
    quote = None
    for i, c in enumerate(text):
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or text[i - 1].isspace()):
            return text[:i].rstrip(), text[i + 1:].strip()
    return text.rstrip(), ""


def blocks_of(path, name):
    """Each ```sh block of a page as a list of its examples."""
    blocks, current = [], None
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        fence = FENCE.match(text)
        if fence:
            if current is None:
                current = [] if fence.group(1) == "sh" else False
            else:
                if current:
                    blocks.append(current)
                current = None
            continue
        if current is not False and current is not None:
            line = text.strip()
            if PROGRAM.match(line):
                current.append(Example(name, number, line))
    return blocks


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, blanks as -."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def broken_links(source, files):
    anchors = {}
    for f in files:
        seen = {}
        for heading in re.findall(r"^#+\s+(.*)$", f.read_text(encoding="utf-8"), re.M):
            s = slug(heading)
            anchors.setdefault(f.resolve(), set()).add(s if s not in seen else f"{s}-{seen[s]}")
            seen[s] = seen.get(s, 0) + 1
    broken = []
    for f in files:
        for target in re.findall(r"\]\(([^)\s]+)\)", f.read_text(encoding="utf-8")):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            full = (f.parent / path).resolve() if path else f.resolve()
            if not full.exists() or (anchor and anchor not in anchors.get(full, set())):
                broken.append(f"{f.relative_to(source)}: {target}")
    return broken


def profile_example(source):
    text = (source / "docs" / "profiles.md").read_text(encoding="utf-8")
    found = re.search(r"```json\n(.*?)```", text, re.S)
    profile = json.loads(found.group(1))
    assert profile["format"] == "kv27-profile"
    return found.group(1)


class Failed(Exception):
    pass


class Page:
    """One page's blocks, run in a folder and with settings of their own."""

    def __init__(self, name, blocks, tools, profile, root):
        self.name, self.blocks, self.tools = name, blocks, tools
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="page-", dir=root))
        self.work = self.dir / "work"
        self.work.mkdir()
        for file in ("plant-a.json", "plan.json"):
            (self.work / file).write_text(profile, encoding="utf-8")
        home = self.dir / "home"
        self.env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        XDG_DATA_HOME=str(home / ".local/share"), XDG_STATE_HOME=str(home / ".local/state"),
                        XDG_CACHE_HOME=str(home / ".cache"), QT_QPA_PLATFORM="offscreen")
        for var in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(var, None)
        self.settings = home / ".config/kv27-console/kv27-console.ini"
        self.settings.parent.mkdir(parents=True)
        self.links = {}  # a link path of the page -> the test's own
        self.log, self.passed, self.skipped, self.failed = [], 0, 0, 0

    def run(self):
        for block in self.blocks:
            self.sims, self.addresses = [], {}
            try:
                self.run_block(block)
            finally:
                self.stop_sims()
        return self

    def report(self, ok, example, what=""):
        if ok is None:
            self.skipped += 1
            self.log.append(f"skip {example.where()}: {example.command}\n  ({what})")
        elif ok:
            self.passed += 1
            self.log.append(f"ok   {example.where()}: {example.command}")
        else:
            self.failed += 1
            self.log.append(f"FAIL {example.where()}: {example.command}\n  {what}")

    def run_block(self, block):
        runnable = [e for e in block if e.command not in SKIPPED]
        if not runnable:
            for e in block:
                self.report(None, e, SKIPPED[e.command])
            return
        first = runnable[0]
        if any(e.program == "kv27-ctl" for e in runnable) and not (first.program == "kv27-sim" and first.background):
            try:
                self.start_sim("kv27-sim --link " + str(self.dir / "kv27-default"))
            except Failed as failure:
                self.report(False, first, f"the block's module: {failure}")
                return
        coms = sorted({3} | {int(n) for e in runnable for n in COM.findall(e.command)})
        for e in block:
            if e.command in SKIPPED:
                self.report(None, e, SKIPPED[e.command])
                continue
            if e.program == "kv27-sim" and e.background:
                try:
                    self.start_sim(e.command)
                    self.report(True, e)
                except Failed as failure:
                    self.report(False, e, str(failure))
                    return
                continue
            self.write_settings(coms)
            try:
                self.run_example(e)
                self.report(True, e)
            except Failed as failure:
                self.report(False, e, str(failure))

    def write_settings(self, coms):
        device = self.sims[0]["device"] if self.sims else "/dev/kv27-none"
        lines = ["[Ports]"] + [f"COM{n}={device}" for n in coms]
        lines += ["", "[Calibration]", "WindowSeconds=5", ""]
        self.settings.write_text("\n".join(lines), encoding="utf-8")

    def substitute(self, command):
        for page_link, own in self.links.items():
            command = command.replace(page_link, own)
        for given, actual in self.addresses.items():
            command = command.replace(given, actual)
        if self.sims:
            command = command.replace("/dev/ttyUSB0", self.sims[0]["device"])
        return command

    def shell_command(self, command):
        program = PROGRAM.match(command).group(1)
        return shlex.quote(self.tools[program]) + command[PROGRAM.match(command).end():]

    def start_sim(self, command):
        words = shlex.split(command)
        link = None
        if "--link" in words:
            page_link = words[words.index("--link") + 1]
            link = self.links.setdefault(page_link, str(self.dir / pathlib.Path(page_link).name))
        listen = None
        if "--listen" in words:
            listen = words[words.index("--listen") + 1]
            host = listen.rsplit(":", 1)[0]
            command = command.replace("--listen " + listen, "--listen " + host + ":0")
        out = self.dir / f"sim-{len(self.sims)}.out"
        with open(out, "wb") as sink:
            process = subprocess.Popen(["bash", "-c", "exec " + self.shell_command(self.substitute(command))],
                                       cwd=self.work, env=self.env, stdin=subprocess.DEVNULL, stdout=sink,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        sim = {"process": process, "link": link, "out": out, "command": command}
        self.sims.append(sim)
        deadline = time.monotonic() + FIRST_LINE_BOUND_S
        while time.monotonic() < deadline:
            text = out.read_text(errors="replace")
            lines = text.splitlines()
            ready = lines and text.endswith("\n") and (listen is None or "listening on" in text)
            if ready and (link is None or os.path.lexists(link)):
                sim["device"] = link or lines[0]
                if listen:
                    actual = re.search(r"listening on (\S+)", text).group(1)
                    self.addresses[listen] = actual
                return sim
            if process.poll() is not None:
                raise Failed(f"kv27-sim ended with {process.returncode}: {text.strip()}")
            time.sleep(0.05)
        raise Failed("kv27-sim did not come up: " + out.read_text(errors="replace").strip())

    def stop_sims(self):
        for sim in self.sims:
            process = sim["process"]
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
            try:
                status = process.wait(STOP_BOUND_S)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                status = "none (killed)"
            problem = None
            if status != 0:
                problem = f"ended with {status}: " + sim["out"].read_text(errors="replace").strip()[-400:]
            elif sim["link"] and os.path.lexists(sim["link"]):
                problem = "left its link behind"
            if problem:
                self.failed += 1
                self.log.append(f"FAIL {self.name}: {sim['command']} &\n  {problem}")
        self.sims = []

    def run_example(self, e):
        if e.program == "kv27-sim" and not {"--help", "--version"} & set(shlex.split(e.command)):
            # A module in the foreground runs until Ctrl+C, as the page says.
            sim = self.start_sim(e.command)
            self.sims.remove(sim)
            os.killpg(sim["process"].pid, signal.SIGINT)
            self.finish(e, sim["process"], sim["out"], sim["out"])
            if sim["link"] and os.path.lexists(sim["link"]):
                raise Failed("left its link behind")
            return
        command = self.substitute(e.command)
        out, err = self.dir / "example.out", self.dir / "example.err"
        scanned = self.dir / "serial.in"
        scanned.write_text("SN-0001\n", encoding="utf-8")
        with open(out, "wb") as o, open(err, "wb") as r, open(scanned, "rb") as i:
            process = subprocess.Popen(["bash", "-c", self.shell_command(command)], cwd=self.work, env=self.env,
                                       stdin=i, stdout=o, stderr=r, start_new_session=True)
        if e.interrupted:
            redirect = re.search(r">\s*(\S+)\s*$", command)
            watched = self.work / redirect.group(1) if redirect else out
            deadline = time.monotonic() + FIRST_LINE_BOUND_S
            while process.poll() is None and time.monotonic() < deadline:
                if watched.exists() and b"\n" in watched.read_bytes():
                    break
                time.sleep(0.05)
            if process.poll() is None:
                if time.monotonic() >= deadline:
                    self.kill(process)
                    raise Failed(f"wrote nothing in {FIRST_LINE_BOUND_S} s: {err.read_text(errors='replace')}")
                os.killpg(process.pid, signal.SIGINT)
        self.finish(e, process, out, err)

    def kill(self, process):
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()

    def finish(self, e, process, out, err):
        try:
            status = process.wait(STOP_BOUND_S if e.interrupted else RUN_BOUND_S)
        except subprocess.TimeoutExpired:
            self.kill(process)
            raise Failed("did not end")
        if status != e.expected:
            tail = (out.read_text(errors="replace")[-300:] + err.read_text(errors="replace")[-600:]).strip()
            raise Failed(f"exit status {status}, the page implies {e.expected}\n  " + tail.replace("\n", "\n  "))


def main():
    source, ctl, sim, console = map(pathlib.Path, sys.argv[1:5])
    tools = {"kv27-ctl": str(ctl.resolve()), "kv27-sim": str(sim.resolve()), "kv27-console": str(console.resolve())}
    files = [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    pages = {str(f.relative_to(source)): blocks_of(f, str(f.relative_to(source))) for f in files}
    commands = {e.command for blocks in pages.values() for block in blocks for e in block}
    stale = [c for c in list(SKIPPED) + list(ENDED_EARLY) if c not in commands]
    profile = profile_example(source)
    with tempfile.TemporaryDirectory(prefix="kv27-manual-") as root:
        jobs = [Page(name, blocks, tools, profile, root) for name, blocks in pages.items() if blocks]
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            done = list(pool.map(Page.run, jobs))
    for page in done:
        print("\n".join(page.log))
    for command in stale:
        print(f"FAIL: listed in the test but on no page: {command}")
    links = broken_links(source, files)
    for link in links:
        print(f"FAIL: a link that leads nowhere: {link}")
    passed = sum(p.passed for p in done)
    skipped = sum(p.skipped for p in done)
    failed = sum(p.failed for p in done) + len(stale) + len(links)
    print(f"{passed} examples passed, {skipped} skipped, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
