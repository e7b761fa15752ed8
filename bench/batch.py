#!/usr/bin/env python3
"""Batch speed of devpath against xxd: 200,000 hex lines of real paths (an NVMe disk with a
partition, a SATA disk with a partition and a file, PXE over IPv4, a USB stick), about 34 MB,
built here from their layouts. Times `xxd -r -p` decoding that file, `devpath to-text` on it and
`devpath from-text` on the texts it printed, in turns, and prints the least time of each and the
two ratios to xxd.

    python3 bench/batch.py build/host/bin/devpath [RUNS]
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

LINES = 200_000


def node(kind, subkind, body):
    return struct.pack("<BBH", kind, subkind, 4 + len(body)) + body


def pci_root():
    return node(0x02, 0x01, struct.pack("<II", 0x0A0341D0, 0))


def pci(device, function):
    return node(0x01, 0x01, bytes([function, device]))


def hard_drive(rng, number):
    start = rng.choice([0x800, 0x100800, 0x200800])
    size = rng.randrange(0x1000, 0x10000000)
    guid = rng.randbytes(16)
    return node(0x04, 0x01, struct.pack("<IQQ", number, start, size) + guid + bytes([2, 2]))


def end():
    return bytes([0x7F, 0xFF, 0x04, 0x00])


def nvme_path(rng):
    eui = rng.randbytes(8)
    return (pci_root() + pci(0x1D, 0) + pci(0, 0) + node(0x03, 0x17, struct.pack("<I", 1) + eui) +
            hard_drive(rng, rng.randrange(1, 8)) + end())


def sata_path(rng):
    name = rng.choice(["\\EFI\\debian\\shimx64.efi", "\\EFI\\BOOT\\BOOTX64.EFI",
                       "\\EFI\\systemd\\systemd-bootx64.efi", "\\vmlinuz-6.1.0-13-amd64"])
    file = node(0x04, 0x04, (name + "\0").encode("utf-16-le"))
    sata = node(0x03, 0x12, struct.pack("<HHH", rng.randrange(0, 6), 0xFFFF, 0))
    return pci_root() + pci(0x1F, 2) + sata + hard_drive(rng, rng.randrange(1, 8)) + file + end()


def pxe_path(rng):
    mac = rng.randbytes(6) + bytes(26)
    # Local and remote address, the ports, the protocol (UDP), DHCP, gateway and mask.
    ipv4 = bytes(4) + rng.randbytes(4) + struct.pack("<HHHB", 68, 67, 17, 0) + bytes(8)
    return (pci_root() + pci(0x1F, 6) + node(0x03, 0x0B, mac + bytes([1])) +
            node(0x03, 0x0C, ipv4) + end())


def usb_path(rng):
    return pci_root() + pci(0x14, 0) + node(0x03, 0x05, bytes([rng.randrange(1, 16), 0])) + end()


def write_hex(path):
    rng = random.Random(19)
    makers = [nvme_path, sata_path, pxe_path, usb_path]
    with open(path, "w") as out:
        for index in range(LINES):
            out.write(makers[index % len(makers)](rng).hex() + "\n")


def timed(command, source, target):
    with open(source, "rb") as given, open(target, "wb") as taken:
        start = time.perf_counter()
        subprocess.run(command, stdin=given, stdout=taken, check=True)
        return time.perf_counter() - start


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    devpath = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    if shutil.which("xxd") is None:
        sys.exit("batch.py: xxd is missing (Debian package xxd)")
    folder = tempfile.mkdtemp(prefix="devpath-batch-")
    try:
        hex_file = os.path.join(folder, "paths.hex")
        text_file = os.path.join(folder, "paths.txt")
        write_hex(hex_file)
        subprocess.run([devpath, "to-text"], stdin=open(hex_file, "rb"),
                       stdout=open(text_file, "wb"), check=True)
        times = {"xxd -r -p": [], "devpath to-text": [], "devpath from-text": []}
        for _ in range(runs):
            times["xxd -r -p"].append(timed(["xxd", "-r", "-p"], hex_file, os.devnull))
            times["devpath to-text"].append(
                timed([devpath, "to-text"], hex_file, os.path.join(folder, "out.txt")))
            times["devpath from-text"].append(
                timed([devpath, "from-text"], text_file, os.path.join(folder, "out.hex")))
        size = os.path.getsize(hex_file)
        print(f"{LINES} lines, {size / 1e6:.1f} MB of hex; least of {runs} runs each")
        base = min(times["xxd -r -p"])
        for name, measured in times.items():
            least = min(measured)
            per_line = least / LINES * 1e6
            print(f"  {name:<18} {least:7.3f} s  {per_line:5.2f} us a line  "
                  f"{least / base:5.2f} x xxd")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
