#!/usr/bin/env python3
"""Files found by their content and deleted files by name, measured through tellbrook-cli
against PhotoRec alone on the same images; see "Performance" in docs/development.md.

    python3 bench/carving_bench.py build/release/cli/tellbrook-cli [--dir FOLDER]

Needs root (the NTFS image is written through ntfs-3g), mtools, dosfstools, ntfs-3g and
testdisk."""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import carving_files  # noqa: E402

SECTOR = 512
MIB = 1024 * 1024


def run(*arguments, **options):
    return subprocess.run(arguments, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          **options)


def write_map(path, length, bad):
    """A rescue map in ddrescue's format: everything copied but the bad sectors."""
    lines = ["# Mapfile", "0x00000000 +"]
    at = 0
    for start in sorted(bad):
        if start > at:
            lines.append("0x%08X 0x%08X +" % (at, start - at))
        lines.append("0x%08X 0x%08X -" % (start, SECTOR))
        at = start + SECTOR
    lines.append("0x%08X 0x%08X +" % (at, length - at))
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def make_card(folder, name, mebibytes, copies=1):
    """A FAT32 card that held files of every kind, formatted again; the files and their kinds,
    by offset."""
    image = os.path.join(folder, name)
    with open(image, "wb") as out:
        out.truncate(mebibytes * MIB)
    run("mkfs.vfat", "-F", "32", image)
    rng = random.Random(38)
    files = []
    kinds = list(carving_files.KINDS)
    for number in range(200):
        kind = kinds[number % len(kinds)]
        size = rng.randrange(20 * 1024, 200 * 1024 if kind == "jpg" else 1200 * 1024)
        content = carving_files.make(kind, number, size)
        path = os.path.join(folder, "original-%03d.%s" % (number, kind))
        with open(path, "wb") as out:
            out.write(content)
        files.append((path, content))
    for copy in range(copies):
        for number, (path, _) in enumerate(files):
            run("mcopy", "-i", image, path, "::c%d-%03d.%s" % (copy, number, path.rsplit(".", 1)[1]))
    run("mkfs.vfat", "-F", "32", image)
    with open(image, "rb") as card:
        data = card.read()
    placed = {}
    kinds = {}
    for path, content in files:
        start = 0
        while (at := data.find(content[:4096], start)) != -1:
            placed[at] = content
            kinds[at] = path.rsplit(".", 1)[1]
            start = at + 1
    return image, placed, kinds


def carved_by_photorec(folder, image):
    """PhotoRec alone, as tellbrook-cli runs it: its files by where they start in the image."""
    output = os.path.join(folder, "photorec")
    started = time.monotonic()
    run("photorec", "/log", "/d", output, "/cmd", image,
        "partition_none,options,keep_corrupted_file,mode_ext2,fileopt,everything,enable,"
        "freespace,search", cwd=folder)
    seconds = time.monotonic() - started
    found = {}
    for entry in ElementTree.parse(output + ".1/report.xml").getroot().iter("fileobject"):
        run_ = entry.find("byte_runs/byte_run")
        with open(os.path.join(output + ".1", entry.findtext("filename")), "rb") as carved:
            found[int(run_.get("img_offset"))] = carved.read()
    shutil.rmtree(output + ".1")
    return found, seconds


def carved_by_tellbrook(cli, folder, image):
    """tellbrook-cli --carve: its files by where they start, and the ranges it marked lost."""
    output = os.path.join(folder, "tellbrook")
    started = time.monotonic()
    subprocess.run([cli, "--carve", image, "--to", output, "--quiet"], stdout=subprocess.PIPE,
                   stderr=subprocess.PIPE)
    seconds = time.monotonic() - started
    found = {}
    marked = {}
    for name in os.listdir(output):
        match = re.match(r"[fb](\d+)", name)
        if match:
            with open(os.path.join(output, name), "rb") as carved:
                found[int(match.group(1)) * SECTOR] = carved.read()
    report = os.path.join(output, "DAMAGED-FILES.txt")
    if os.path.exists(report):
        for line in open(report).read().splitlines()[1:]:
            name, _, ranges = line.split("\t")
            start = int(re.match(r"[fb](\d+)", name).group(1)) * SECTOR
            marked[start] = [tuple(int(x) for x in piece.split("+")) for piece in ranges.split(",")]
    shutil.rmtree(output)
    return found, marked, seconds


def lost_in(start, length, bad):
    """The bad sectors inside [start, start + length), as (position in the file, length)."""
    pieces = []
    for sector in sorted(bad):
        if start <= sector < start + length:
            pieces.append((sector - start, min(SECTOR, start + length - sector)))
    return pieces


def carving(cli, folder):
    image, placed, kinds = make_card(folder, "card.img", 256)
    rng = random.Random(16)
    starts = sorted(placed)
    hit = rng.sample(starts, 6)
    bad = set()
    for start in hit:
        bad.add((start + rng.randrange(len(placed[start])) // SECTOR * SECTOR) // SECTOR * SECTOR)
    ends = [(start, start + len(placed[start])) for start in starts]
    while len(bad) < 16:
        sector = rng.randrange(0, 256 * MIB // SECTOR) * SECTOR
        if not any(start <= sector + SECTOR and sector < end for start, end in ends):
            bad.add(sector)
    with open(image, "r+b") as card:
        for sector in bad:
            card.seek(sector)
            card.write(b"\0" * SECTOR)
    write_map(image + ".map", 256 * MIB, bad)

    alone, _ = carved_by_photorec(folder, image)
    ours, marked, _ = carved_by_tellbrook(cli, folder, image)
    whole = [start for start in starts if start not in hit]
    print("Carving a re-formatted FAT32 card of 256 MiB: %d files of %d kinds, 16 bad sectors, "
          "%d of them inside files" % (len(placed), len(carving_files.KINDS), len(hit)))
    for name, found in (("PhotoRec alone", alone), ("tellbrook-cli --carve", ours)):
        equal = sum(1 for start in whole if found.get(start) == placed[start])
        unequal = sorted(kinds[start] for start in whole
                         if found.get(start) != placed[start])
        print("  %-22s files found %3d, equal to the original %3d of %d not hit (%.1f%%); "
              "not equal: %s" % (name, len(found), equal, len(whole), 100.0 * equal / len(whole),
                                 ", ".join(unequal) or "none"))
    # A carved file may end before the lost sector its original holds (the carver cut it).
    crossing = [start for start, content in ours.items() if lost_in(start, len(content), bad)]
    right = sum(1 for start in crossing if marked.get(start) == lost_in(start, len(ours[start]), bad))
    wrong = sum(1 for start in marked if start not in crossing)
    print("  carved files that cross a lost sector: %d (of the %d originals hit, %d found); "
          "marked with their exact ranges: tellbrook %d, PhotoRec alone 0; marked without "
          "crossing one: %d" % (len(crossing), len(hit), sum(1 for start in hit if start in ours),
                                right, wrong))


def carving_time(cli, folder):
    image, _, _ = make_card(folder, "big.img", 1024, copies=4)
    write_map(image + ".map", 1024 * MIB, [])
    rounds = []
    for _ in range(2):
        _, alone = carved_by_photorec(folder, image)
        _, _, ours = carved_by_tellbrook(cli, folder, image)
        rounds.append((alone, ours))
    alone = min(r[0] for r in rounds)
    ours = min(r[1] for r in rounds)
    print("Carving a 1 GiB card (800 files, best of 2): PhotoRec alone %.2f s, tellbrook-cli "
          "--carve %.2f s: %.2fx (target <= 1.2x)" % (alone, ours, ours / alone))


def deleted(cli, folder, kind):
    image = os.path.join(folder, "deleted-%s.img" % kind)
    with open(image, "wb") as out:
        out.truncate(64 * MIB)
    rng = random.Random(50)
    names = ["holiday-picture-%03d.bin" % number for number in range(100)]
    contents = {name: rng.randbytes(rng.randrange(4 * 1024, 300 * 1024)) for name in names}
    source = os.path.join(folder, "files-" + kind)
    os.makedirs(source, exist_ok=True)
    for name in names:
        with open(os.path.join(source, name), "wb") as out:
            out.write(contents[name])
    gone = names[::2]
    if kind == "FAT32":
        run("mkfs.vfat", "-F", "32", image)
        for name in names:
            run("mcopy", "-i", image, os.path.join(source, name), "::" + name)
        run("mdel", "-i", image, *("::" + name for name in gone))
    else:
        run("mkntfs", "-q", "-F", "-Q", image)
        mounted = os.path.join(folder, "mnt")
        os.makedirs(mounted, exist_ok=True)
        run("ntfs-3g", image, mounted)
        for name in names:
            shutil.copy(os.path.join(source, name), mounted)
        run("sync")
        for name in gone:
            os.remove(os.path.join(mounted, name))
        run("umount", mounted)
    listed = subprocess.run([cli, "--files", image], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True).stdout.splitlines()
    deleted_names = {line.split("\t")[2][1:] for line in listed if line.startswith("deleted")}
    named = sum(1 for name in gone if name in deleted_names or "_" + name[1:] in deleted_names)
    output = os.path.join(folder, "copied-" + kind)
    subprocess.run([cli, "--copy-files", image, "--to", output, "--deleted", "--quiet"],
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    exact = 0
    for name in gone:
        for written in (name, "_" + name[1:]):
            path = os.path.join(output, written)
            if os.path.exists(path) and open(path, "rb").read() == contents[name]:
                exact += 1
                break
    recoverable = sum(1 for line in listed if line.startswith("deleted\t"))
    print("Deleted files on %-5s: 50 deleted, %d listed by name, %d listed recoverable, %d "
          "copied byte for byte" % (kind, named, recoverable, exact))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--dir", default=None)
    arguments = parser.parse_args()
    cli = os.path.abspath(arguments.cli)
    with tempfile.TemporaryDirectory(dir=arguments.dir) as folder:
        carving(cli, folder)
        for kind in ("FAT32", "NTFS"):
            deleted(cli, folder, kind)
        carving_time(cli, folder)


if __name__ == "__main__":
    main()
