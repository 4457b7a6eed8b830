#!/usr/bin/env python3
"""Writes a program's manual page from its own --help text, so that the two cannot drift apart.

Usage: make-manpage.py PROGRAM NAME VERSION OUTPUT.gz
The switches, their descriptions and the closing notes come from the program; only the summary
line, FILES and SEE ALSO are kept here, per program.
"""
import datetime
import gzip
import os
import re
import subprocess
import sys

SUMMARY = {
    "zuvo": "manage the computers of a network and wake them with Wake-on-LAN",
    "zuvod": "Quorvel without a window: wake, status, web API and relays for servers",
    "pellnor": "shut Windows computers down over WS-Management",
}

FILES = {
    "zuvo": [
        ("~/.config/Tessvan/Quorvel.conf", "the settings (an INI file; sections and keys as the README lists them)"),
        ("~/.local/share/Tessvan/Quorvel/", "the per-user hosts folder, the access tokens of the web server, "
         "its TLS certificate"),
        ("/usr/lib/quorvel/PlugIns/", "the plug-ins"),
        ("/usr/share/quorvel/", "language files, host icons, sample hosts files"),
    ],
    "pellnor": [],
}
FILES["zuvod"] = FILES["zuvo"] + [
    ("/usr/lib/systemd/system/zuvod.service", "zuvod --serve as a system service (user quorvel, state in "
     "/var/lib/quorvel)"),
    ("/usr/lib/systemd/system/zuvod-relay@.service", "one relay per site, its switches in "
     "/etc/quorvel/relay-SITE.conf, its broker password in /etc/quorvel/relay-SITE.password"),
    ("/usr/lib/systemd/user/zuvod.service", "zuvod --serve as a user service"),
    ("/usr/share/doc/quorvel-headless/examples/", "commented settings of a server and of a relay"),
]

SEE_ALSO = {
    "zuvo": "zuvod(1), pellnor(1)",
    "zuvod": "zuvo(1), pellnor(1), systemd.service(5), mosquitto(8)",
    "pellnor": "zuvo(1), zuvod(1)",
}


def roff(text):
    """Text as roff shows it: backslashes and leading dots or quotes escaped."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text)


def switch_roff(text):
    # Switch words in bold, their values in italics: "--wake-file FILE" -> \fB\-\-wake\-file\fR \fIFILE\fR.
    words = []
    for word in text.split():
        bare = word.strip("[]")
        if bare.isupper() or bare in ("ADDR:PORT", "A.B.C", "A.B.C.D/N", "N", "...", "[SECONDS]", "[NAMES]"):
            words.append(word.replace(bare, "\\fI" + roff(bare) + "\\fR"))
        else:
            words.append(word.replace(bare, "\\fB" + roff(bare) + "\\fR"))
    return " ".join(words)


def parse_zuvo(text):
    """The help of zuvo and zuvod: a description column that starts at the same place on every line."""
    lines = text.splitlines()
    description, options, notes = [], [], []
    part = "head"
    column = None
    for line in lines[1:]:
        if part == "head":
            if line.startswith("  ") and line.strip():
                part = "options"
            elif line.strip():
                description.append(line.strip())
                continue
            else:
                continue
        if part == "options":
            if not line.strip():
                part = "notes"
                continue
            if column is None:
                # Where the descriptions start: the indentation of a line that continues one.
                column = min(len(l) - len(l.lstrip()) for l in lines if l.startswith(" " * 12) and l.strip())
            if len(line) > column and line[column - 1] == " ":
                left, right = line[:column].strip(), line[column:].strip()
            else:
                left, right = line.strip(), ""
            # Both spellings of a switch, side by side in the help, become one list.
            left = re.sub(r"\s{2,}", ", ", left)
            if line[2] != " ":
                options.append([left, right])
            else:
                if left:
                    options[-1][0] += " " + left
                if right:
                    options[-1][1] = (options[-1][1] + " " + right).strip()
            continue
        notes.append(line)
    return description, options, notes


def parse_pellnor(text):
    """pellnor's help: tab-separated options under "Options:", then examples and notes."""
    description, options, notes = [], [], []
    part = "banner"
    for line in text.splitlines():
        if part == "banner":
            if line.startswith("Usage:"):
                part = "usage"
            elif line.strip():
                description.append(line.strip())
            continue
        if part == "usage":
            if line.startswith("Options:"):
                part = "options"
            continue
        if part == "options":
            if line.startswith("\t"):
                cells = [c for c in line.split("\t") if c]
                options.append([cells[0], " ".join(cells[1:])])
                continue
            part = "notes"
        notes.append(line.replace("\t", "    "))
    return description, options, notes


def main():
    program, name, version, output = sys.argv[1:5]
    env = dict(os.environ, LC_ALL="C.UTF-8")
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(variable, None)
    arguments = [program] if name == "pellnor" else [program, "--help"]
    text = subprocess.run(arguments, capture_output=True, text=True, env=env, timeout=30).stdout
    if not text.strip():
        sys.exit(f"make-manpage: {program} printed no help")
    description, options, notes = (parse_pellnor if name == "pellnor" else parse_zuvo)(text)
    if not options:
        sys.exit(f"make-manpage: no switches found in the help of {program}")
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0")) or None
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc) if epoch else datetime.datetime.now(
        datetime.timezone.utc)
    usage = next(line for line in text.splitlines() if line.startswith("Usage:"))
    out = [
        f'.TH {name.upper()} 1 "{when:%Y-%m-%d}" "Quorvel {version}" "User Commands"',
        ".SH NAME",
        f"{name} \\- {roff(SUMMARY[name])}",
        ".SH SYNOPSIS",
        ".B " + name,
        roff(usage.split(None, 2)[2]) if len(usage.split(None, 2)) > 2 else "",
        ".SH DESCRIPTION",
    ]
    out += [roff(line) for line in description]
    out.append(".SH OPTIONS")
    for switches, meaning in options:
        out += [".TP", switch_roff(switches), roff(meaning)]
    # An example stands on a line of its own, as typed.
    notes = [("\n" + line + "\n") if line.startswith("Example:") else line for line in notes]
    paragraphs = [p.strip("\n") for p in "\n".join(notes).strip().split("\n\n") if p.strip()]
    if paragraphs and paragraphs[0]:
        out.append(".SH NOTES")
        for paragraph in paragraphs:
            verbatim = "\n    " in paragraph or paragraph.startswith("Example")
            out += [".PP", ".nf" if verbatim else ""]
            out += [roff(line) for line in paragraph.splitlines()]
            out.append(".fi" if verbatim else "")
    if FILES[name]:
        out.append(".SH FILES")
        for path, meaning in FILES[name]:
            out += [".TP", "\\fI" + roff(path) + "\\fR", roff(meaning)]
    out += [".SH SEE ALSO", roff(SEE_ALSO[name]), ""]
    page = "\n".join(line for line in out if line != "") + "\n"
    with open(output, "wb") as stream:
        # -n: no name or time in the header, as Debian asks, so the same page gives the same bytes.
        with gzip.GzipFile(filename="", mode="wb", fileobj=stream, compresslevel=9, mtime=0) as packed:
            packed.write(page.encode())


if __name__ == "__main__":
    main()
