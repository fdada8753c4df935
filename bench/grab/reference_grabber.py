#!/usr/bin/env python3
"""A plain reference grabber, the yardstick for Tvlistor's grab benchmark.

It does what an unattended Tvlistor grab does, the way a small script would: one urllib request
per channel of the grab file, xml.etree for the reply, the same XMLTV document streamed to a file.

usage: reference_grabber.py BASE_URL GRABFILE DESTFILE GENREFILE
"""
import sys
import time
import urllib.request
import xml.etree.ElementTree as ET
from datetime import datetime
from xml.sax.saxutils import escape

SOURCE_DVB = 6
LOWER_56_BITS = (1 << 56) - 1


def read_ini_section(path, wanted):
    entries, section = [], None
    with open(path, encoding="utf-8-sig") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].strip().lower()
                continue
            if section == wanted and "=" in line:
                key, value = line.split("=", 1)
                entries.append((key.strip(), value.strip()))
    return entries


def xmltv_time(text):
    text = text.strip()
    local = datetime(int(text[0:4]), int(text[4:6]), int(text[6:8]), int(text[8:10]), int(text[10:12]))
    offset = time.localtime(time.mktime(local.timetuple())).tm_gmtoff // 60
    sign = "+" if offset >= 0 else "-"
    return "%s %s%02d%02d" % (text, sign, abs(offset) // 60, abs(offset) % 60)


def day_number(now):
    return (now - datetime(1899, 12, 30)).total_seconds() / 86400.0


def epg_request_url(base_url, key, now):
    """The request a DVB grab makes for the channel of a grab file key."""
    number = (int(key) & LOWER_56_BITS) | (SOURCE_DVB << 56)
    return "%sapi/epg.html?lvl=2&channel=%d&start=%r" % (base_url, number, day_number(now))


def programmes(reply, genres):
    out = []
    for programme in ET.fromstring(reply):
        a = programme.attrib
        out.append('  <programme start="%s" stop="%s" channel="%s.DMS">\r\n'
                   % (xmltv_time(a["start"]), xmltv_time(a["stop"]), a.get("channel", "")))
        for tag, xmltv in (("title", "title"), ("event", "sub-title"), ("description", "desc")):
            for element in programme.iter(tag):
                out.append("    <%s>%s</%s>\r\n" % (xmltv, escape(element.text or ""), xmltv))
        category = ""
        for content in programme.iter("content"):
            category = genres.get((content.text or "").lower(), "")
        if category:
            out.append('    <category lang="en">%s</category>\r\n' % category)
        out.append("  </programme>\r\n")
    return "".join(out)


def main():
    base_url, grab_file, dest_file, genre_file = sys.argv[1:5]
    channels = read_ini_section(grab_file, "channels")
    genres = {key.lower(): value for key, value in read_ini_section(genre_file, "genre")}
    with open(dest_file, "w", encoding="utf-8-sig", newline="") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\r\n'
                  '<tv generator-info-name="Tvlistor" source-info-name="DVBViewer Media Server">\r\n')
        for key, name in channels:
            out.write('  <channel id="%s.DMS">\r\n    <display-name>%s</display-name>\r\n  </channel>\r\n'
                      % (key, escape(name, {'"': "&quot;", "'": "&apos;"})))
        for key, _ in channels:
            url = epg_request_url(base_url, key, datetime.now())
            request = urllib.request.Request(url, headers={"User-Agent": "Kelvo", "Cache-Control": "no-cache"})
            with urllib.request.urlopen(request, timeout=60) as reply:
                out.write(programmes(reply.read(), genres))
        out.write("</tv>\r\n")


if __name__ == "__main__":
    main()
