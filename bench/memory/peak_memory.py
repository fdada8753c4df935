#!/usr/bin/env python3
"""Peak memory of Tvlistor for hostile and huge replies, next to the size of the reply.

Each case is one fresh process, measured by /usr/bin/time -v (its "Maximum resident set size"):
an unattended grab of one channel, the XMLTV grabber face's grab of it, one preview as the window
shows it (preview_peak: server, XMLTV and guide view), or a channel list of the stand-in server's
taken by --list-channels, --playlist and the grabber's --list-channels. The EPG replies come from
a canned server here (every request gets the same body), or from the stand-in server (normal
reply, endless body). Prints one table row per case: reply size, peak, and the peak as a multiple
of the reply.

usage: peak_memory.py BINDIR
"""
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

MB = 1024 * 1024
EPG_HEAD = b'<?xml version="1.0" encoding="utf-8" ?>\r\n<epg Ver="1">\r\n'
PROGRAMME = b' <programme start="20130417200000" stop="20130417211500" channel="100">\r\n'


def programmes(size):
    one = (PROGRAMME + b'  <titles><title lng="DEU">Tagesschau</title></titles>\r\n'
           b'  <descriptions><description lng="DEU">' + b'Nachrichten aus aller Welt. ' * 20
           + b'</description></descriptions>\r\n </programme>\r\n')
    return EPG_HEAD + one * (size // len(one) + 1) + b'</epg>\r\n'


def nested(size):
    block = PROGRAMME + b'<a>' * 990 + b'x' + b'</a>' * 990 + b' </programme>\r\n'
    return EPG_HEAD + block * (size // len(block) + 1) + b'</epg>\r\n'


def attribute_flood(size):
    return EPG_HEAD + b' <programme start="20130417200000"' + b' a=""' * (size // 5) + b'>\r\n </programme>\r\n</epg>\r\n'


def ampersands(size):
    return EPG_HEAD + PROGRAMME + b'  <titles><title>' + b'&' * size + b'</title></titles>\r\n </programme>\r\n</epg>\r\n'


def ampersands_today(size):
    """The same programme today, so that the grabber face, which keeps today on, writes it."""
    return ampersands(size).replace(b'20130417', time.strftime("%Y%m%d").encode())


class CannedServer:
    def __init__(self, body):
        head = b'HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: %d\r\nConnection: close\r\n\r\n' % len(body)

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.wfile.write(head)
                view = memoryview(body)
                for at in range(0, len(view), MB):
                    self.wfile.write(view[at:at + MB])

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class SimServer:
    def __init__(self, bindir, arguments):
        self.process = subprocess.Popen([os.path.join(bindir, "mediaserver-sim"), "--port", "0", "--log", os.devnull]
                                        + arguments, stdout=subprocess.PIPE, text=True)
        match = re.match(r"listening on (\S+)\n", self.process.stdout.readline())
        if not match:
            sys.exit("peak_memory: mediaserver-sim did not start")
        self.url = "http://%s/" % match.group(1)

    def close(self):
        self.process.terminate()
        self.process.wait()


def peak_mib(command, cwd, env=None):
    result = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=cwd, env=env, capture_output=True, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    if not match:
        sys.exit("peak_memory: no figure from /usr/bin/time for %s:\n%s" % (command, result.stderr[-2000:]))
    return int(match.group(1)) / 1024.0, result.returncode


def grab(bindir, folder, url, channel):
    port = re.search(r":(\d+)/$", url).group(1)
    with open(os.path.join(folder, "tvlistor.ini"), "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("[Globals]\nUserName=\nIP=127.0.0.1\nPort=%s\n" % port)
    with open(os.path.join(folder, "one.grab"), "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("[Channels]\n%s=one\n\n" % channel)
    return peak_mib([os.path.join(folder, "tvlistor"), "one.grab", "out.xml"], folder)


def grabber_config(folder, url, channel):
    port = re.search(r":(\d+)/$", url).group(1)
    config = os.path.join(folder, "grabber.conf")
    with open(config, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("[Server]\nIP=127.0.0.1\nPort=%s\nUserName=\nPassword=\nEPGType=0\n[Channels]\n%s=one\\x\\y\n" % (port, channel))
    os.chmod(config, 0o600)
    return config


def grabber(folder, url, channel):
    config = grabber_config(folder, url, channel)
    return peak_mib([os.path.join(folder, "tv_grab_zz_tvlistor"), "--config-file", config, "--output", "out.xml", "--quiet"], folder)


def channel_list_size(url):
    with urllib.request.urlopen(url + "api/getchannelsxml.html?tuner=1") as reply:
        return sum(len(piece) for piece in iter(lambda: reply.read(MB), b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bindir = os.path.abspath(sys.argv[1])
    if not os.path.exists("/usr/bin/time"):
        sys.exit("peak_memory: needs /usr/bin/time (Debian package time)")
    folder = tempfile.mkdtemp(prefix="tvlistor-memory-")
    try:
        for name in ("tvlistor", "tv_grab_zz_tvlistor", "EnglishGenres.lng"):
            shutil.copy2(os.path.join(bindir, name), folder)
        print("%-34s %10s %10s %8s  %s" % ("case", "reply MB", "peak MiB", "ratio", "exit"))
        baseline, _ = peak_mib([os.path.join(folder, "tvlistor"), "--version"], folder)
        print("%-34s %10s %10.1f %8s  %s" % ("start-up alone (--version)", "-", baseline, "-", 0))
        cases = [
            ("normal reply (30 MB)", programmes(30 * MB), "grab"),
            ("nested tags, 990 deep (30 MB)", nested(30 * MB), "grab"),
            ("attribute flood, one tag (33 MB)", attribute_flood(33 * MB), "grab"),
            ("title of \"&\" (30 MB)", ampersands(30 * MB), "grab"),
            ("title of \"&\" (64 MB)", ampersands(64 * MB), "grab"),
            ("grabber face, \"&\" (64 MB)", ampersands_today(64 * MB), "grabber"),
            ("grabber face, \"&\" (200 MB)", ampersands_today(200 * MB), "grabber"),
            ("huge preview, server view (250 MB)", programmes(250 * MB), "server"),
            ("huge preview, XMLTV view (250 MB)", programmes(250 * MB), "xmltv"),
            ("huge preview, guide view (250 MB)", programmes(250 * MB), "guide"),
            ("server view, \"&\" (64 MB)", ampersands(64 * MB), "server"),
            ("XMLTV view, \"&\" (64 MB)", ampersands(64 * MB), "xmltv"),
            ("guide view, \"&\" (64 MB)", ampersands(64 * MB), "guide"),
        ]
        for title, body, face in cases:
            server = CannedServer(body)
            try:
                if face == "grab":
                    peak, code = grab(bindir, folder, server.url, 100)
                elif face == "grabber":
                    peak, code = grabber(folder, server.url, 100)
                else:
                    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
                    peak, code = peak_mib([os.path.join(bindir, "preview_peak"), server.url, face], folder, env)
            finally:
                server.close()
            size = len(body) / MB
            print("%-34s %10.1f %10.1f %8.1f  %s" % (title, size, peak, peak / size, code))
            del body
        sim = SimServer(bindir, ["--fault", "api/epg.html=endless"])
        try:
            peak, code = grab(bindir, folder, sim.url, 562954315180093)
        finally:
            sim.close()
        print("%-34s %10s %10.1f %8.1f  %s" % ("endless body (cut at 256 MB)", "256.0", peak, peak / 256, code))
        # About 212 MB of channel list.
        sim = SimServer(bindir, ["--generate", "880000,1"])
        try:
            size = channel_list_size(sim.url) / MB
            grab(bindir, folder, sim.url, 100)
            config = grabber_config(folder, sim.url, 100)
            faces = [
                ("--list-channels", ["tvlistor", "--list-channels", "--force", "all.grab"]),
                ("--playlist", ["tvlistor", "--playlist", "--force", "all.m3u"]),
                ("grabber --list-channels", ["tv_grab_zz_tvlistor", "--config-file", config, "--list-channels", "--output", "all.xml",
                                             "--quiet"]),
            ]
            for title, command in faces:
                peak, code = peak_mib([os.path.join(folder, command[0])] + command[1:], folder)
                print("%-34s %10.1f %10.1f %8.1f  %s" % ("%s (channel list)" % title, size, peak, peak / size, code))
        finally:
            sim.close()
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
