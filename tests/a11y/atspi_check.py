#!/usr/bin/python3
"""Reads the console's main window the way a screen reader does: through the
AT-SPI bridge, on a private X server and a private session bus. It checks that
the main window is a window, the monitor's text, a text box's name, a list's
current entry and each button's own name can be read, that a message box's
button speaks the interface's language (Qt's own texts in Chinese), and that
a line the window writes can be read after it appears.

Run under dbus-run-session (run-atspi-check.sh does). Every process it starts
is ended before it returns, whatever happens; a deadline bounds each wait."""

import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

WAIT_S = 45          # for the window to appear on the bus, the splash included
LINE_WAIT_S = 10     # for a monitor line to appear after a button is pressed
POLL_S = 0.1

WINDOW_TITLE = "KV27-N 调试软件"
START_TEXT = "本软件不支持43000波特率\n自动查找功能只能接一个设备\n"
# "读取" of channel 1 to the default target address 0.
READ_CH1 = "读取 CH1 温度"
SENT_LINE = "发送: \n00 03 00 28 00 01 05 D3\n"


class Failure(Exception):
    pass


def start_x(workdir):
    """A private X server on a display it picks itself, so parallel runs never
    collide."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(workdir, "xvfb.log"), "w"),
        start_new_session=True)
    os.close(write_fd)
    deadline = time.monotonic() + WAIT_S
    digits = b""
    os.set_blocking(read_fd, False)
    while not digits.endswith(b"\n"):
        if time.monotonic() > deadline or xvfb.poll() is not None:
            os.close(read_fd)
            raise Failure("the X server did not start")
        try:
            chunk = os.read(read_fd, 16)
        except BlockingIOError:
            chunk = b""
        if chunk:
            digits += chunk
        else:
            time.sleep(POLL_S)
    os.close(read_fd)
    return xvfb, ":" + digits.decode().strip()


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for(what, probe, seconds):
    deadline = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(POLL_S)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main_window(app):
    # The window is known by its title; the splash comes and goes before it.
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name.startswith(WINDOW_TITLE):
            return window
    return None


def find(frame, role, name=None, description=None):
    for node in walk(frame):
        if node.getRole() != role:
            continue
        if name is not None and node.name != name:
            continue
        if description is not None and node.description != description:
            continue
        return node
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def alert(app):
    """A message box of the console, once it is up."""
    for i in range(app.childCount):
        try:
            window = app.getChildAtIndex(i)
            if window is not None and window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                return window
        except GLib.GError:
            # A box that closes between the listing and the question is gone.
            continue
    return None


def check_buttons(frame):
    if frame.getRole() != pyatspi.ROLE_FRAME:
        raise Failure("the main window reads as %r, not as a window" % frame.getRoleName())
    names = [node.name for node in walk(frame) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    for name in ("读取 CH1 温度", "读取 CH4 温度", "设置 CH2 偏移值", "读取 CH2 偏移值", "读取模块波特率"):
        if name not in names:
            raise Failure("no button named %r among %r" % (name, names))
    repeated = sorted({name for name in names if names.count(name) > 1 or not name})
    if repeated:
        raise Failure("buttons share a name or have none: %r" % repeated)


def check_message_box(app, frame):
    # A read with the port still closed: the box says so, and its button is Qt's own text.
    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, name=READ_CH1))
    box = wait_for("the message box", lambda: alert(app), LINE_WAIT_S)
    ok = find(box, pyatspi.ROLE_PUSH_BUTTON)
    if ok is None or ok.name != "确定":
        raise Failure("the message box's button reads %r, expected '确定'" % (ok.name if ok else None))
    press(ok)
    wait_for("the message box to close", lambda: alert(app) is None, LINE_WAIT_S)


def check(app, frame):
    check_buttons(frame)
    check_message_box(app, frame)
    monitor = wait_for("the monitor", lambda: find(frame, pyatspi.ROLE_TEXT, name="通讯监视"), WAIT_S)
    shown = text_of(monitor)
    if shown != START_TEXT:
        raise Failure("monitor text read %r, expected %r" % (shown, START_TEXT))
    line = monitor.queryText().getTextAtOffset(len("本软件不支持43000波特率\n") + 2,
                                               pyatspi.TEXT_BOUNDARY_LINE_START)
    if line[0] != "自动查找功能只能接一个设备\n":
        raise Failure("monitor line read %r" % (line,))

    for name in ("CH1 温度", "CH4 温度", "CH1 偏移值", "站地址", "目标地址"):
        if find(frame, pyatspi.ROLE_TEXT, name=name) is None:
            raise Failure("no text box named %r" % name)
    if find(frame, pyatspi.ROLE_TEXT, name="实时温度(℃)") is not None:
        raise Failure("a text box is still named after its frame")

    rate = find(frame, pyatspi.ROLE_COMBO_BOX, description="PC端波特率，不支持43000")
    if rate is None or rate.name != "300":
        raise Failure("the PC baud rate list read %r" % (rate.name if rate else None))
    port = find(frame, pyatspi.ROLE_COMBO_BOX, description="串口")
    if port is None or port.name != "COM1":
        raise Failure("the port list read %r" % (port.name if port else None))

    # A line the window writes later is read too.
    press(wait_for("the open button", lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, name="打开"), WAIT_S))
    press(find(frame, pyatspi.ROLE_PUSH_BUTTON, name=READ_CH1))
    wait_for("the sent frame in the monitor", lambda: text_of(monitor) == START_TEXT + SENT_LINE, LINE_WAIT_S)


def run(console):
    workdir = tempfile.mkdtemp(prefix="kv27-atspi-")
    master, slave = os.openpty()
    config = os.path.join(workdir, "config")
    os.makedirs(os.path.join(config, "kv27-console"))
    with open(os.path.join(config, "kv27-console", "kv27-console.ini"), "w") as ini:
        ini.write("[Ports]\nCOM1=%s\n" % os.ttyname(slave))
    xvfb = app = None
    try:
        xvfb, display = start_x(workdir)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", XDG_CONFIG_HOME=config, NO_AT_BRIDGE="0")
        env.pop("WAYLAND_DISPLAY", None)
        app = subprocess.Popen([console], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(workdir, "console.log"), "w"), start_new_session=True)
        accessible = wait_for("the console on the accessibility bus", lambda: find_app(app.pid), WAIT_S)
        frame = wait_for("the main window", lambda: main_window(accessible), WAIT_S)
        check(accessible, frame)
        print("AT-SPI read the window, the monitor, the box and button names, the lists and a message box")
        return 0
    except Failure as failure:
        print("FAIL:", failure, file=sys.stderr)
        log = os.path.join(workdir, "console.log")
        if os.path.exists(log):
            sys.stderr.write(open(log, errors="replace").read()[-4000:])
        return 1
    finally:
        stop(app)
        stop(xvfb)
        os.close(master)
        os.close(slave)
        subprocess.run(["rm", "-rf", workdir], check=False)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(run(sys.argv[1]))
