#!/usr/bin/env python3
"""Writes a dpkg status file describing a minimal Debian system, as debootstrap
--variant=minbase leaves it: every package of Priority required, plus apt, with everything they
depend on, resolved by apt against an empty system from the archive apt knows.

    minimal_status.py OUT

apt-get -o Dir::State::status=OUT then answers what installing something onto that system
would pull in, without a chroot and without downloading anything.
"""

import os
import subprocess
import sys
import tempfile


def stanzas():
    out = subprocess.run(["apt-cache", "dumpavail"], capture_output=True, text=True, check=True).stdout
    for stanza in out.split("\n\n"):
        fields = {}
        for line in stanza.splitlines():
            if line and not line[0].isspace() and ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        if "Package" in fields:
            yield stanza, fields


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    available = list(stanzas())
    base = sorted({f["Package"] for _, f in available if f.get("Priority") == "required"} | {"apt"})
    with tempfile.NamedTemporaryFile("w", suffix=".status") as empty:
        sim = subprocess.run(["apt-get", "-s", "-o", f"Dir::State::status={empty.name}", "install",
                              "--no-install-recommends", *base], capture_output=True, text=True, check=False)
    if sim.returncode != 0:
        sys.exit(f"apt cannot resolve the minimal system:\n{sim.stdout}{sim.stderr}")
    versions = {}
    for line in sim.stdout.splitlines():
        if line.startswith("Inst "):
            parts = line.split()
            versions[parts[1].split(":")[0]] = parts[2].strip("(")
    written = set()
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        for stanza, fields in available:
            name = fields["Package"]
            if versions.get(name) == fields.get("Version") and name not in written:
                written.add(name)
                lines = [line for line in stanza.splitlines()
                         if not line.startswith(("Filename:", "Size:", "MD5sum:", "SHA256:", "Description-md5:"))]
                lines.insert(1, "Status: install ok installed")
                out.write("\n".join(lines) + "\n\n")
    if written != set(versions):
        sys.exit(f"no archive entry for {sorted(set(versions) - written)}")


if __name__ == "__main__":
    main()
