#!/usr/bin/env python3
"""Whole-run grab benchmark: Tvlistor against a plain Python grabber, same server, same requests,
and Tvlistor's XMLTV grabber face (tv_grab_zz_tvlistor) against its unattended grab of the same
channels.

Both grab N channels x M programmes from one stand-in server (mediaserver-sim --generate); each run
is a fresh process, timed on the wall clock, its peak resident memory taken from the kernel
(wait4). It prints both, the speed ratio, and Tvlistor's peak memory for a tenth of the channels,
so that the memory ratio shows whether memory grows with the number of channels. The floor is one
curl process fetching the same requests over one connection and discarding the replies: the ratio
to it is what the grab costs beyond the network and the server.

usage: grab_bench.py BINDIR [--channels N] [--programmes M] [--repeat R]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
from datetime import datetime

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from reference_grabber import epg_request_url  # noqa: E402


def start_server(bindir, channels, programmes):
    server = subprocess.Popen([os.path.join(bindir, "mediaserver-sim"), "--port", "0", "--log", os.devnull,
                               "--generate", "%d,%d" % (channels, programmes)],
                              stdout=subprocess.PIPE, text=True)
    match = re.match(r"listening on (\S+)\n", server.stdout.readline())
    if not match:
        server.kill()
        sys.exit("grab_bench: mediaserver-sim did not start")
    return server, "http://%s/" % match.group(1)


def channel_ids(base_url, count):
    with urllib.request.urlopen(base_url + "api/getchannelsxml.html?tuner=1") as reply:
        ids = list(dict.fromkeys(re.findall(rb'EPGID="(-?\d+)"', reply.read())))
    if len(ids) < count:
        sys.exit("grab_bench: the server lists %d channels, %d wanted" % (len(ids), count))
    return [i.decode() for i in ids[:count]]


def write_grab_file(path, ids):
    with open(path, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("[Channels]\n")
        for n, i in enumerate(ids):
            f.write("%s=Channel %d & Co\\Generated\\Bench\n" % (i, n))
        f.write("\n")


def write_curl_config(path, base_url, ids):
    """A curl config fetching every channel's EPG request into nothing."""
    now = datetime.now()
    with open(path, "w", encoding="utf-8") as f:
        for i in ids:
            f.write('url = "%s"\noutput = "/dev/null"\n' % epg_request_url(base_url, i, now))


def write_grabber_config(path, host, port, ids):
    with open(path, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write("[Server]\nIP=%s\nPort=%s\nUserName=\nPassword=\nEPGType=0\n\n[Channels]\n" % (host, port))
        for n, i in enumerate(ids):
            f.write("%s=Channel %d & Co\\Generated\\Bench\n" % (i, n))
        f.write("\n")


def measure(command, cwd):
    """Wall seconds and peak resident memory (MiB) of one run of command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("grab_bench: %s failed" % " ".join(command))
    return seconds, usage.ru_maxrss / 1024.0


def best_of_each(repeat, commands, cwd):
    """Best wall time and highest peak memory of each command, the commands taking turns so that a
    slower spell of the machine falls on all of them alike."""
    runs = {name: [] for name in commands}
    for _ in range(repeat):
        for name, command in commands.items():
            runs[name].append(measure(command, cwd))
    return {name: (min(r[0] for r in taken), max(r[1] for r in taken)) for name, taken in runs.items()}


def programme_count(path):
    with open(path, "rb") as f:
        return f.read().count(b"<programme ")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bindir")
    parser.add_argument("--channels", type=int, default=1000)
    parser.add_argument("--programmes", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    bindir = os.path.abspath(args.bindir)
    small = max(1, args.channels // 10)

    server, base_url = start_server(bindir, args.channels, args.programmes)
    folder = tempfile.mkdtemp(prefix="tvlistor-grab-bench-")
    try:
        for name in ("tvlistor", "EnglishGenres.lng"):
            shutil.copy2(os.path.join(bindir, name), folder)
        host, port = re.match(r"http://(.*):(\d+)/", base_url).groups()
        with open(os.path.join(folder, "tvlistor.ini"), "w", encoding="utf-8-sig", newline="\r\n") as f:
            f.write("[Globals]\nIP=%s\nPort=%s\nUserName=\n" % (host, port))
        ids = channel_ids(base_url, args.channels)
        write_grab_file(os.path.join(folder, "all.grab"), ids)
        write_grab_file(os.path.join(folder, "tenth.grab"), ids[:small])
        write_curl_config(os.path.join(folder, "fetch.curl"), base_url, ids)
        write_grabber_config(os.path.join(folder, "grabber.conf"), host, port, ids)
        os.symlink("tvlistor", os.path.join(folder, "tv_grab_zz_tvlistor"))

        best = best_of_each(args.repeat, {
            "ours": [os.path.join(folder, "tvlistor"), "all.grab", "ours.xml"],
            "ours_small": [os.path.join(folder, "tvlistor"), "tenth.grab", "tenth.xml"],
            "grabber": [os.path.join(folder, "tv_grab_zz_tvlistor"), "--config-file", "grabber.conf",
                        "--output", "grabber.xml", "--quiet"],
            "peer": [sys.executable, os.path.join(HERE, "reference_grabber.py"), base_url,
                     "all.grab", "peer.xml", "EnglishGenres.lng"],
            "floor": [shutil.which("curl") or "curl", "--silent", "--show-error", "--fail", "--config", "fetch.curl"],
        }, folder)
        ours, ours_small, grabber, peer, floor = (best[name] for name in ("ours", "ours_small", "grabber", "peer", "floor"))

        expected = args.channels * args.programmes
        counts = tuple(programme_count(os.path.join(folder, name)) for name in ("ours.xml", "peer.xml", "grabber.xml"))
        if counts != (expected, expected, expected):
            sys.exit("grab_bench: programmes written %s, %d expected" % (counts, expected))

        print("grab of %d channels x %d programmes (best of %d runs; peak memory: highest)"
              % (args.channels, args.programmes, args.repeat))
        print("%-28s %10s %12s %14s" % ("", "wall s", "channels/s", "peak MiB"))
        for name, (seconds, mib) in (("tvlistor", ours), ("tv_grab_zz_tvlistor", grabber), ("python reference", peer)):
            print("%-28s %10.2f %12.0f %14.1f" % (name, seconds, args.channels / seconds, mib))
        # A child's peak counts this script's copy from before the exec, larger than curl itself.
        print("%-28s %10.2f %12.0f %14s" % ("curl fetch only", floor[0], args.channels / floor[0], "-"))
        print("%-28s %10.2f %12.0f %14.1f" % ("tvlistor, %d channels" % small, ours_small[0], small / ours_small[0],
                                              ours_small[1]))
        print("speed ratio (python / tvlistor wall time): %.2f   target >= 5" % (peer[0] / ours[0]))
        print("fetch floor ratio (tvlistor / curl wall time): %.2f   target <= 1.3" % (ours[0] / floor[0]))
        print("grabber ratio (tv_grab_zz_tvlistor / tvlistor wall time): %.2f   target <= 1.1" % (grabber[0] / ours[0]))
        print("memory ratio (tvlistor %d / %d channels): %.2f   target <= 1.2" % (args.channels, small,
                                                                              ours[1] / ours_small[1]))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
