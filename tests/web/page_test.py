#!/usr/bin/env python3
"""The explainer page in headless Chromium, loaded from file:// as a user opens it, checked
against the devpath tool of the host build for the same input: every byte and band, every node's
extent and text, the whole text, faults at their byte with the tool's words, the switches, the
link in the address, pointing, the page's size against its budget, and the time from an input
change to a six-node path shown (printed, not judged).

Usage: page_test.py --page build/web/explainer.html --devpath build/host/bin/devpath
                    --budget web/page-budget.txt --artifacts build/web/artifacts"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402

OPTIONS = None

GUID_A = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
GUID_B = "7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1"
# The global variables' GUID, as efivarfs writes it after a variable's name in its file's name.
GLOBAL_GUID = "8be4df61-93ca-11d2-aa0d-00e098032b8c"

# Whole paths: the library's path tests' cases (tests/devicepath/*PathsTest.cpp) and the boot
# entries of the README. Only the inputs are here; what the page must show comes from devpath.
WHOLE_PATHS = [
    ("PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x0,0xFFFF,0x0)", "a disk straight on a SATA port"),
    ("PciRoot(0)/Pci(0x17,0)/Sata(2,,1)", "written loosely, printed in full"),
    ("PciRoot(0x0)/Pci(0x1F,0x1)/Ata(Secondary,Master,0x0)", "an ATA disk"),
    ("PciRoot(0x0)/Pci(0x3,0x0)/SasEx(0x500605B000000001,0x0000000000000000,0x0,SAS,External,"
     "Expanded,0x2)/Unit(0x1)", "an extended SAS target, then a logical unit"),
    ("PciRoot(0x0)/Pci(0x2,0x0)/Scsi(0x1,0x0),PciRoot(0x0)/Pci(0x2,0x1)/"
     "Fibre(0x2100000000000001,0x0)/FibreEx(0x2100000000000002,0x0000000000000003)",
     "two instances"),
    ("PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
     "IPv6(::,TCP,StatefulAutoConfigure,::,64,fe80::1)", "network boot over IPv6"),
    ("PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
     "IPv4(0.0.0.0,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)/Dns(192.168.0.1,192.168.0.2)/"
     "Uri(http://boot.example/efi/boot/bootx64.efi)", "HTTP boot: name servers and a URI"),
    ("PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
     "IPv4(192.168.0.10,TCP,Static,192.168.0.2,192.168.0.1,255.255.255.0)/"
     "iSCSI(iqn.2024-01.com.example:target,0x1,0x0000000000000000,None,None,CHAP_BI,TCP)",
     "an iSCSI target behind a static address"),
    ("PciRoot(0x0)/Pci(0x14,0x3)/Wi-Fi(home net)/IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)",
     "an SSID with a blank"),
    ("PciRoot(0x0)/Pci(0x14,0x0)/Bluetooth(001122334455),PciRoot(0x0)/Pci(0x14,0x0)/"
     "BluetoothLE(AABBCCDDEEFF,0x01)", "two wireless instances"),
    ("Uri(http://h/(x)/y)", "nested parentheses"),
    (f"PciRoot(0x0)/Pci(0x1D,0x0)/HD(1,GPT,{GUID_A},0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
     "a GPT partition and its loader file"),
    ("PciRoot(0x0)/Pci(0x14,0x0)/HD(1,MBR,0x0001E240,0x800,0x100000)", "an MBR partition"),
    (f"Fv({GUID_B})/FvFile({GUID_A})", "a file in a firmware volume"),
    ("BBS(HD,SATA0: ST1000,0x400)", "a BBS boot entry"),
    ("PcCard(1)/\\A,\\B", "file paths at an odd offset, one alone in an instance"),
    ("RamDisk(0x1000,0x1FFF,0,3D5ABD30-4175-87CE-6D64-D2ADE523C4BB)", "a RAM disk of a known type"),
    ("PciRoot(0x0)/Pci(0x1F,0x0)/Acpi(PNP0501,0x0)/Uart(115200,8,N,1)/VenPcAnsi()",
     "a serial console"),
    ("VenHw(99E275E7-75A0-4B37-A2E6-C5385E6C00CB,0A1B2C3D)/Ctrl(0x2)", "a vendor node with data"),
    ("PciRoot(0x0)/Pci(0x14,0x0)/USB(0x2,0x0)/UsbMassStorage(0x781,0x5581,0x6,0x50)",
     "a USB mass storage class"),
    ("PciRoot(0x0)/Pci(0x14,0x0)/USB(0x2,0x0)/UsbWwid(0x781,0x5581,0x0,\"4C53/1(2)\")",
     "a quoted serial number with a slash and parentheses"),
    ("HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)/"
     "\\EFI\\systemd\\systemd-bootx64.efi", "boot entry Boot0003 of the README"),
    ("PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)",
     "boot entry Boot0001 of the README"),
    ("PciRoot(0x0)/Pci(0x14,0x0)/USB(0x3,0x0)", "boot entry Boot0002 of the README"),
    ("PciRoot(0x0)/Pci(0x1F,0x6)/MAC(54E1AD8F3C21,0x0)/"
     "IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)", "boot entry Boot0000 of the README"),
    ("HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)/\\vmlinuz-6.1.0-13-amd64",
     "the README's new entry for a kernel"),
    ("/".join(f"Pci(0x{n % 32:X},0x{n % 8:X})" for n in range(2000)),
     "2000 nodes: the text outgrows the walker's first block many times"),
]

# Whole paths given as hex: texts no typing gives.
WHOLE_HEX = [
    ("0404080000d80000" + "7fff0400", "a file path of a lone surrogate, shown in the generic form devpath prints"),
    ("04040a003dd800de0000" + "7fff0400", "a file path of a surrogate pair, one character"),
]

# The six-node path the time is measured on: a whole boot path to the loader of Boot0003, through
# the NVMe disk of Boot0001; and a second one, so that each change of the input is a real one.
SIX_NODES = ("PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)/"
             "HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)/"
             "\\EFI\\systemd\\systemd-bootx64.efi")
SIX_NODES_TOO = SIX_NODES.replace("Pci(0x1D,0x0)", "Pci(0x1C,0x0)").replace("NVMe(0x1,", "NVMe(0x2,")

# Paths whose texts change with a switch, and the switch that changes them.
SWITCHED = [
    ("PciRoot(0x0)/Pci(0x1F,0x1)/Ata(Secondary,Master,0x0)", "display-only", "ATA shortens"),
    ("PciRoot(0x0)/Pci(0x1F,0x2)/CDROM(0x1,0x800,0x100000)/\\EFI,BBS(CDROM,DVD,0x1)",
     "display-only", "CDROM and BBS shorten"),
    ("PciRoot(0x0)/Pci(0x1F,0x0)/Acpi(PNP0501,0x0)/Uart(115200,8,N,1)/VenPcAnsi()",
     "shortcuts", "the serial port's shortcut keyword"),
    ("Serial(0x1)/Uart(DEFAULT,DEFAULT,D,D)/UartFlowCtrl(XonXoff)/VenUtf8()", "shortcuts",
     "vendor messaging shortcuts"),
]

# Damaged bytes. The bytes past each fault would read as real nodes if a walker misread the fault.
PCI_ROOT = "02010c00d041030a00000000"
END = "7fff0400"
DAMAGED_BYTES = [
    ("02010c00d041030a0000000001010600001d0101060000000317100001000000214fb0915b3825",
     "the README's NVMe path with its last byte missing"),
    (PCI_ROOT + "01012000001d" + "0101060000" + "1f" + END,
     "a Length of 32 over a Pci node and the end: it runs past the input"),
    (PCI_ROOT + "01010200" + "010106000" + "21f" + END,
     "a Length of 2, before bytes that are a whole Pci node"),
    ("01010000" + "01010600021f" + END, "a Length of 0 in the first node"),
    (PCI_ROOT + "0101", "a header cut after two bytes"),
    (PCI_ROOT + "01", "a header cut after one byte: one byte left, not one bytes"),
    (PCI_ROOT + "010106000" + "21f", "whole nodes, and no end node"),
    ("7f010400", "the end of an instance, and then nothing"),
    (PCI_ROOT + END + "01010600021f", "a Pci node after the end node"),
    (PCI_ROOT + END + "ff", "one byte after the end node"),
    ("02010", "an odd number of hex digits"),
]

# Damaged texts, typed as a user types them (surrounding blanks included).
DAMAGED_TEXTS = [
    ("PciRoot(0x0)/Foo(1)", "an unknown keyword"),
    ("   PciRoot(0x0)/Foo(1)", "blanks before it: the column counts from what was typed"),
    ("\\\U0001F600/Foo(1)", "a character of two UTF-16 units before it is one column"),
    ("Pci(0x1,0x2", "a ( without its )"),
    ("Pci(0x1,0x2)x", "text after the )"),
    ("PciRoot(0x0)//Pci(0x1,0x0)", "an empty node between two slashes"),
    ("PciRoot(0x0)/", "an empty node at the end"),
    ("Dns()", "a node its kind refuses to build"),
    ("Uri(http://h/(a/b)", "a ( inside a URI left open"),
    ("PciRoot(0x0)/Pci(0x1F,0x2)/Path(0x7F,0xFF)/Pci(0x1,0x0)", "the end of a path built from text"),
    ("Pci(0x0,0x0)\0/Foo(1)", "a NUL the library would take for the text's end"),
]

KEYWORD_HINT = " (devpath keywords lists them)"


class Devpath:
    def __init__(self, path):
        self.path = path

    def lines(self, command, inputs, *flags):
        """One JSON object an input, as `devpath COMMAND --json -` gives them."""
        done = subprocess.run([self.path, command, *flags, "--json", "-"],
                              input="".join(line + "\n" for line in inputs).encode(),
                              capture_output=True, check=False)
        if done.returncode not in (0, 1):
            raise AssertionError(f"devpath {command} failed: {done.stderr.decode()}")
        answers = [json.loads(line) for line in done.stdout.decode().splitlines()]
        if len(answers) != len(inputs):
            raise AssertionError(f"devpath {command} gave {len(answers)} answers for "
                                 f"{len(inputs)} inputs")
        return answers

    def one(self, command, given, *flags):
        return self.lines(command, [given], *flags)[0]

    def built(self, text):
        """The bytes `devpath from-text` builds of a path's text."""
        return bytes.fromhex(self.one("from-text", text)["hex"])

    def run(self, *arguments, stdin=b""):
        """Exit status, standard output and standard error of one run."""
        done = subprocess.run([self.path, *arguments], input=stdin, capture_output=True,
                              check=False)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def explained(self, inputs):
        """devpath explain's JSON of each input, and the header line of each of its nodes."""
        answers = self.lines("explain", inputs)
        _, report, _ = self.run("explain", "-", stdin="".join(i + "\n" for i in inputs).encode())
        headers = iter(explain_headers(report))
        # An input that cannot be read has no dump.
        return [(answer, next(headers) if answer["bytes"] is not None else {})
                for answer in answers]


def switch_flags(display_only, shortcuts):
    return (["--display-only"] if display_only else []) + (["--shortcuts"] if shortcuts else [])


def is_end_of_path(data, offset):
    return data[offset] == 0x7F and data[offset + 1] == 0xFF


def walk(data):
    """The whole nodes at the start of the bytes, to the end node: (offset, length) each."""
    nodes, offset = [], 0
    while len(data) - offset >= 4:
        length = data[offset + 2] | data[offset + 3] << 8
        if length < 4 or length > len(data) - offset:
            break
        nodes.append((offset, length))
        if is_end_of_path(data, offset):
            break
        offset += length
    return nodes


def expected_fault(data, byte, message):
    """The bytes from the fault's byte that the page must mark, and the bytes it must show as
    missing, worked out from the input and the kind of fault the tool names."""
    left = len(data) - byte
    if "after the end node" in message:
        return left, 0
    if message.startswith("missing end node"):
        return 0, 4
    if left < 4:
        return left, 4 - left
    length = data[byte + 2] | data[byte + 3] << 8
    if length < 4:
        return 4, 0
    return left, length - left


STATE = r"""(() => {
  const cells = Array.from(document.querySelectorAll('#bytes .byte'), (cell) => ({
    at: Number(cell.dataset.at), hex: cell.textContent, band: cell.style.getPropertyValue('--band'),
    kind: ['missing', 'fault', 'banded', 'unread'].find((name) => cell.classList.contains(name)),
    lit: cell.classList.contains('lit')}));
  const cards = Array.from(document.querySelectorAll('#nodes article'), (card) => ({
    fault: card.classList.contains('fault'), from: Number(card.dataset.from),
    to: Number(card.dataset.to), band: card.style.getPropertyValue('--band'),
    title: card.querySelector('header .index')?.textContent ?? null,
    kind: card.querySelector('header .kind')?.textContent ?? null,
    header: Array.from(card.querySelectorAll('header span:not(.index):not(.kind):not(.extent)'),
                       (span) => span.textContent),
    text: card.querySelector('code.node-text')?.textContent ?? null,
    message: card.querySelector('.message')?.textContent ?? null,
    notes: Array.from(card.querySelectorAll('.note'), (note) => note.textContent),
    rows: Array.from(card.querySelectorAll('tr'), (row) => ({
      cells: Array.from(row.cells, (cell) => cell.textContent),
      from: row.dataset.from === undefined ? null : Number(row.dataset.from),
      to: row.dataset.to === undefined ? null : Number(row.dataset.to),
      lit: row.classList.contains('lit')})),
    lit: card.classList.contains('lit')}));
  const lines = {};
  for (const line of document.querySelectorAll('#summary p')) {
    const label = line.querySelector('.label');
    if (label) lines[label.textContent] = line.lastChild.textContent;
  }
  return {cells, cards, lines,
          fault: document.querySelector('#summary .fault-box .message')?.textContent ?? null,
          mark: document.querySelector('#summary .echo mark')?.textContent ?? null,
          input: document.getElementById('input').value,
          displayOnly: document.getElementById('display-only').checked,
          shortcuts: document.getElementById('shortcuts').checked,
          hash: location.hash, live: explainer.module().PageLiveBlocks()};
})()"""

# "node 3 at byte 24: NVMe, Type 0x03 (messaging), SubType 0x17, Length 16  [03 17 10 00]"
NODE_LINE = re.compile(r"^node \d+ at byte (\d+): (.*), Type 0x([0-9A-F]{2}) \((.*)\), "
                       r"SubType 0x([0-9A-F]{2}), Length (\d+)  \[([0-9a-f ]+)\]$")


def spaced(hex_text):
    return " ".join(hex_text[i:i + 2] for i in range(0, len(hex_text), 2))


def explain_headers(report):
    """The header lines of each input's dump in a batch of devpath explain's text output, by the
    node's byte: {byte: (type, type name, subtype, length, header hex)}."""
    dumps, current = [], None
    for line in report.splitlines():
        if re.match(r"^\d+ bytes?: ", line):
            current = {}
            dumps.append(current)
        match = NODE_LINE.match(line)
        if match:
            byte, _, type_, name, subtype, length, header = match.groups()
            current[int(byte)] = (type_, name, subtype, int(length), header)
    return dumps


class ExplainerPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.devpath = Devpath(OPTIONS.devpath)
        cls.url = "file://" + urllib.parse.quote(os.path.abspath(OPTIONS.page))
        cls.browser = Browser()
        cls.tab = cls.open_tab()
        cls.scratch = tempfile.mkdtemp(prefix="explainer-variables-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def open_tab(cls, url=None):
        tab = cls.browser.new_tab()
        tab.open(url or cls.url)
        tab.evaluate("explainer.ready.then(() => true)")
        return tab

    # --- driving the page ---------------------------------------------------------------------

    def enter(self, text, tab=None):
        """Replaces the input with the text, as pasting it would."""
        tab = tab or self.tab
        tab.evaluate("(() => { const i = document.getElementById('input'); i.focus(); i.select(); "
                     "return true; })()")
        if text:
            tab.type_text(text)
        else:
            tab.press_key("Delete", "Delete", 46)
        self.assertEqual(tab.evaluate("document.getElementById('input').value"), text)

    def drop(self, path, tab=None):
        """Drops the file on the page, as from a file manager, and waits until it is shown."""
        tab = tab or self.tab
        tab.evaluate("window.scrollTo(0, 0) || true")
        tab.drop_files(*self.centre("#summary", tab=tab), [path])
        name = os.path.basename(path)
        tab.evaluate(f"""new Promise((done) => {{ const shown = () =>
            document.getElementById('file-name').textContent === {json.dumps(name)}
              ? done(true) : setTimeout(shown, 10); shown(); }})""")

    def centre(self, selector, index=0, tab=None):
        box = (tab or self.tab).evaluate(
            f"(() => {{ const e = document.querySelectorAll({json.dumps(selector)})[{index}]; "
            "e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect(); "
            "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        return box[0], box[1]

    def set_switches(self, display_only, shortcuts, tab=None):
        tab = tab or self.tab
        for name, wanted in (("display-only", display_only), ("shortcuts", shortcuts)):
            if tab.evaluate(f"document.getElementById('{name}').checked") != wanted:
                tab.click(*self.centre(f"#{name}", tab=tab))
            self.assertEqual(tab.evaluate(f"document.getElementById('{name}').checked"), wanted)

    def state(self, tab=None):
        tab = tab or self.tab
        # The page saves its address a moment after the last change.
        tab.evaluate("""new Promise((done) => { const saved = () =>
            location.hash === explainer.fragment() ? done(true) : setTimeout(saved, 10);
            saved(); })""")
        shown = tab.evaluate(STATE)
        self.assertEqual(shown["live"], 0, "the module holds blocks the page did not free")
        return shown

    # --- what the page must show, from devpath ------------------------------------------------

    def check_nodes(self, shown, data, nodes, flags, base=0):
        """The node cards, and the bands of their bytes, are the nodes at their offsets with the
        texts devpath gives each node."""
        cards = [card for card in shown["cards"] if not card["fault"] and card["kind"] is not None]
        self.assertEqual([(card["from"] - base, card["to"] - card["from"]) for card in cards],
                         nodes)
        texts = self.devpath.lines(
            "to-text", [data[offset:offset + length].hex() for offset, length in nodes],
            "--node", *flags)
        for index, ((offset, length), card, told) in enumerate(zip(nodes, cards, texts)):
            if is_end_of_path(data, offset):
                self.assertIsNone(card["text"], f"the end node at byte {offset} has no text")
            else:
                self.assertEqual(told["status"], "ok", told)
                self.assertEqual(card["text"], told["text"], f"node {index} at byte {offset}")
            for cell in shown["cells"][base + offset:base + offset + length]:
                self.assertEqual((cell["kind"], cell["band"]), ("banded", card["band"]),
                                 f"byte {cell['at']} of node {index}")
        return cards

    def check_path(self, shown, data, display_only=False, shortcuts=False):
        flags = switch_flags(display_only, shortcuts)
        told = self.devpath.one("to-text", data.hex(), *flags)
        self.assertEqual(told["status"], "ok", told)
        self.assertIsNone(shown["fault"])
        self.assertEqual(shown["lines"].get("text"), told["text"])
        self.assertEqual("".join(cell["hex"] for cell in shown["cells"]), data.hex())
        nodes = walk(data)
        self.assertEqual(sum(length for _, length in nodes), len(data))
        cards = self.check_nodes(shown, data, nodes, flags)
        for index, card in enumerate(cards):
            self.assertEqual(card["band"], f"var(--band-{index % 8})")

    def check_explained(self, card, node, header, base=0):
        """A node's card shows what devpath explain says of the node, field by field: its kind,
        Type, SubType and Length, its notes, and each field's byte, offset, width, name, bytes and
        value, after the header's row."""
        type_, type_name, subtype, length, header_hex = header
        at = base + node["offset"]
        where = f"node at byte {at}"
        self.assertEqual(card["from"], at, where)
        self.assertEqual(card["kind"], node["kind"], where)
        self.assertEqual(card["header"], [f"byte {at}, Length {length}",
                                          f"Type 0x{type_} ({type_name}), SubType 0x{subtype}"])
        self.assertEqual(card["notes"], node["notes"], where)
        rows = [row["cells"] for row in card["rows"]]
        self.assertEqual(rows[0], [f"byte {at}", "+0", "4", "header", header_hex,
                                   f"Type 0x{type_}, SubType 0x{subtype}, Length {length}"], where)
        self.assertEqual(rows[1:], [[f"byte {at + field['offset']}", f"+{field['offset']}",
                                     str(field["width"]), field["name"], spaced(field["hex"]),
                                     field["value"]] for field in node["fields"]], where)
        # A field's row lights the bytes it shows.
        for row, field in zip(card["rows"][1:], node["fields"]):
            held = len(field["hex"]) // 2
            if held and not card["fault"]:
                self.assertEqual((row["from"], row["to"]),
                                 (at + field["offset"], at + field["offset"] + held), where)

    def check_all_explained(self, shown, explained, base=0):
        """Every node devpath explain shows has its card, in order, showing the same."""
        answer, headers = explained
        cards = [card for card in shown["cards"] if card["kind"] is not None]
        self.assertEqual(len(cards), len(answer["nodes"]))
        for card, node in zip(cards, answer["nodes"]):
            self.check_explained(card, node, headers[node["offset"]], base)

    def setUp(self):
        self.set_switches(False, False)

    # --- paths typed or pasted ----------------------------------------------------------------

    def test_whole_paths_show_the_bytes_bands_and_texts_devpath_gives(self):
        built = self.devpath.lines("from-text", [text for text, _ in WHOLE_PATHS])
        for (text, reason), told in zip(WHOLE_PATHS, built):
            with self.subTest(reason):
                self.assertEqual(told["status"], "ok", told)
                self.enter(text)
                shown = self.state()
                self.assertEqual(shown["lines"].get("bytes"), told["hex"])
                self.check_path(shown, bytes.fromhex(told["hex"]))
                # The same bytes typed as hex show the same path.
                self.enter(told["hex"])
                again = self.state()
                self.assertEqual(again["lines"].get("read as"), f"hex, {len(told['hex']) // 2} bytes")
                self.assertEqual((again["cells"], again["cards"]), (shown["cells"], shown["cards"]))
        for given, reason in WHOLE_HEX:
            with self.subTest(reason):
                self.enter(given)
                self.check_path(self.state(), bytes.fromhex(given))

    def test_every_node_shows_the_fields_devpath_explain_gives(self):
        # The whole paths, and a node of each keyword of the tables as its empty text builds it.
        _, listing, _ = self.devpath.run("keywords")
        keywords = [line.split()[0] for line in listing.splitlines()[1:]]
        built = self.devpath.lines("from-text", [f"{keyword}()" for keyword in keywords], "--node")
        table_nodes = [told["hex"] + END for told in built if told["status"] == "ok"]
        self.assertGreater(len(table_nodes), 80, "nearly every keyword builds a node from ()")
        given = [text for text, _ in WHOLE_PATHS[:-1]] + [hex_ for hex_, _ in WHOLE_HEX]
        given += table_nodes
        for text, explained in zip(given, self.devpath.explained(given)):
            with self.subTest(text[:60]):
                self.assertIsNone(explained[0]["fault"])
                self.enter(text)
                shown = self.state()
                self.check_all_explained(shown, explained)

    def test_the_switches_give_the_texts_devpath_gives_with_its_flags(self):
        for text, switch, reason in SWITCHED:
            with self.subTest(reason):
                data = self.devpath.built(text)
                plain = self.devpath.one("to-text", data.hex())["text"]
                flag = "--display-only" if switch == "display-only" else "--shortcuts"
                self.assertNotEqual(self.devpath.one("to-text", data.hex(), flag)["text"], plain,
                                    "the case must be one the switch changes")
                self.enter(text)
                for display_only, shortcuts in ((True, False), (False, True), (True, True),
                                                (False, False)):
                    self.set_switches(display_only, shortcuts)
                    shown = self.state()
                    self.check_path(shown, data, display_only, shortcuts)
                    fields = urllib.parse.parse_qs(shown["hash"][1:])
                    self.assertEqual(fields.get("display-only") == ["1"], display_only)
                    self.assertEqual(fields.get("shortcuts") == ["1"], shortcuts)

    def test_damaged_bytes_show_the_fault_at_its_byte_in_the_words_of_devpath(self):
        explained = self.devpath.explained([given for given, _ in DAMAGED_BYTES])
        for (given, reason), (dump, headers) in zip(DAMAGED_BYTES, explained):
            with self.subTest(reason):
                told = self.devpath.one("to-text", given)
                self.assertEqual(told["status"], "error", told)
                self.enter(given)
                shown = self.state()
                self.assertEqual(shown["fault"], told["error"]["message"])
                self.assertEqual(dump["fault"]["message"], told["error"]["message"])
                if "byte" not in told["error"]:
                    self.assertEqual((shown["cells"], shown["cards"]), ([], []))
                    continue
                data = bytes.fromhex(given)
                byte = told["error"]["byte"]
                fault_card = shown["cards"][-1]
                self.assertTrue(fault_card["fault"])
                self.assertEqual(fault_card["message"], told["error"]["message"])
                span, missing = expected_fault(data, byte, told["error"]["message"])
                self.assertEqual((fault_card["from"], fault_card["to"]), (byte, byte + span))
                kinds = [cell["kind"] for cell in shown["cells"]]
                self.assertEqual(kinds[byte:], ["fault"] * span + ["unread"] * (len(data) - byte - span)
                                 + ["missing"] * missing)
                self.assertEqual("".join(cell["hex"] for cell in shown["cells"][:len(data)]), given)
                nodes = [node for node in walk(data) if node[0] < byte]
                self.assertEqual(sum(length for _, length in nodes), byte)
                self.check_nodes(shown, data, nodes, [])
                # Every node explain shows is on the page, the one at fault on the fault's card:
                # what it holds, and what it lacks.
                self.check_all_explained(shown, (dump, headers))
                # What the page shows as the text before the fault is what devpath gives for the
                # whole nodes before it, closed by an end node.
                before = data[:byte]
                if not nodes or not is_end_of_path(data, nodes[-1][0]):
                    before += bytes.fromhex(END)
                self.assertEqual(shown["lines"].get("text before the fault"),
                                 self.devpath.one("to-text", before.hex())["text"])

    def test_damaged_texts_show_the_fault_at_its_column_in_the_words_of_devpath(self):
        for given, reason in DAMAGED_TEXTS:
            with self.subTest(reason):
                told = self.devpath.one("from-text", given)
                self.assertEqual(told["status"], "error", told)
                self.enter(given)
                shown = self.state()
                self.assertEqual(shown["fault"], told["error"]["message"].removesuffix(KEYWORD_HINT))
                characters = list(given)
                column = told["error"]["column"]
                if shown["mark"] is not None:
                    at = characters[column - 1] if column - 1 < len(characters) else " "
                    self.assertEqual(shown["mark"], at, f"the mark stands at column {column}")
                self.assertEqual((shown["cells"], shown["cards"]), ([], []))

    def test_hex_dumps_in_each_form_show_what_devpath_explain_reads_from_them(self):
        six = self.devpath.built(SIX_NODES)
        # A vendor node of 64 zero bytes: hexdump -C and od squeeze its lines into a "*".
        zeros = self.devpath.built("VenHw(" + GUID_A + "," + "00" * 64 + ")")
        path = os.path.join(self.scratch, "path.bin")
        for data, reason in ((six, "the six-node path"), (zeros, "lines squeezed into a *")):
            with open(path, "wb") as f:
                f.write(data)
            for tool, form in ((["xxd", "-p"], "xxd -p"), (["xxd"], "xxd"),
                               (["hexdump", "-C"], "hexdump -C"), (["od", "-An", "-tx1"], "od -An -tx1"),
                               (["od", "-v", "-An", "-tx1"], "od -An -tx1")):
                dump = subprocess.run([*tool, path], capture_output=True, check=True).stdout.decode()
                with self.subTest(f"{reason}, {' '.join(tool)}"):
                    status, out, err = self.devpath.run("explain", "--json", dump)
                    self.enter(dump)
                    shown = self.state()
                    if status != 0:
                        # od's "*" stands for lines it gives no offset to count by: refused.
                        self.assertIn("*", dump)
                        self.assertEqual("devpath: the argument's " + shown["fault"], err.strip())
                        self.assertEqual(shown["cards"], [])
                        continue
                    answer = json.loads(out)
                    self.assertEqual(answer["bytes"], data.hex())
                    self.assertEqual(shown["lines"]["read as"], f"{form} dump, {len(data)} bytes")
                    _, report, _ = self.devpath.run("explain", dump)
                    self.check_all_explained(shown, (answer, explain_headers(report)[0]))
                    self.check_path(shown, data)
                # A line lost from a dump with offsets is a fault at its line, never a shorter
                # path.
                lines = dump.splitlines(keepends=True)
                if len(lines) > 2 and form in ("xxd", "hexdump -C"):
                    damaged = "".join(lines[:1] + lines[2:])
                    with self.subTest(f"{reason}, {' '.join(tool)}, a line lost"):
                        status, _, err = self.devpath.run("explain", damaged)
                        self.assertEqual(status, 1)
                        self.enter(damaged)
                        shown = self.state()
                        self.assertEqual("devpath: the argument's " + shown["fault"], err.strip())
                        self.assertEqual(shown["cards"], [])

    def test_a_link_to_the_page_shows_the_same_path_with_the_same_switches(self):
        text = WHOLE_PATHS[4][0]
        self.enter(text)
        self.set_switches(True, False)
        first = self.state()
        link = self.tab.evaluate("location.href")
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)["input"],
                         [text])
        other = self.open_tab(link)
        try:
            self.assertEqual(self.state(other), first)
            # Following a link to another path on the open page shows that one.
            data = self.devpath.built(SIX_NODES)
            fragment = urllib.parse.urlencode({"input": SIX_NODES, "shortcuts": "1"})
            other.evaluate(f"location.hash = {json.dumps(fragment)}")
            other.evaluate("new Promise((done) => requestAnimationFrame(() => done(true)))")
            shown = self.state(other)
            self.assertEqual((shown["input"], shown["displayOnly"], shown["shortcuts"]),
                             (SIX_NODES, False, True))
            self.check_path(shown, data, False, True)
        finally:
            other.close()
        self.set_switches(False, False)

    def test_pointing_at_a_node_lights_its_bytes_and_a_byte_lights_its_node(self):
        text = "PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)"
        nodes = walk(self.devpath.built(text))
        self.enter(text)

        def lit():
            shown = self.state()
            return ([cell["at"] for cell in shown["cells"] if cell["lit"]],
                    [index for index, card in enumerate(shown["cards"]) if card["lit"]],
                    [(index, row_index) for index, card in enumerate(shown["cards"])
                     for row_index, row in enumerate(card["rows"]) if row["lit"]])

        rows_before = 0
        for index, (offset, length) in enumerate(nodes):
            with self.subTest(f"node {index}"):
                whole = list(range(offset, offset + length))
                header = list(range(offset, offset + 4))
                self.tab.move_mouse(*self.centre("#nodes article header", index))
                self.assertEqual(lit(), (whole, [index], []))
                # A header byte lights the header's row (the smallest part that holds it) and the
                # node; the last byte, the last field's row.
                self.tab.move_mouse(*self.centre("#bytes .byte", offset + 1))
                self.assertEqual(lit(), (header, [index], [(index, 0)]))
                card = self.state()["cards"][index]
                if length > 4:
                    last = card["rows"][-1]
                    self.tab.move_mouse(*self.centre("#bytes .byte", offset + length - 1))
                    self.assertEqual(lit(), (list(range(last["from"], last["to"])), [index],
                                             [(index, len(card["rows"]) - 1)]))
                # Each row lights its bytes and its node.
                for row_index, row in enumerate(card["rows"]):
                    self.tab.move_mouse(*self.centre("#nodes article tr", rows_before + row_index))
                    self.assertEqual(lit(), (list(range(row["from"], row["to"])), [index],
                                             [(index, row_index)]))
                rows_before += len(card["rows"])
        # The fault's card lights the bytes it holds of the node at fault, and a byte of them
        # the field that holds it; a field cut short lights what the input holds of it and the
        # cells of what it lacks.
        self.enter(DAMAGED_BYTES[0][0])
        self.tab.move_mouse(*self.centre("#nodes article.fault header"))
        self.assertEqual(lit(), (list(range(24, 39)), [3], []))
        fault_rows = self.state()["cards"][3]["rows"]
        namespace = [i for i, row in enumerate(fault_rows) if row["cells"][3] == "NamespaceId"][0]
        self.tab.move_mouse(*self.centre("#bytes .byte", 30))
        self.assertEqual(lit(), (list(range(28, 32)), [3], [(3, namespace)]))
        cut = [i for i, row in enumerate(fault_rows) if row["cells"][3] == "Eui64"][0]
        self.assertTrue(fault_rows[cut]["cells"][5].startswith("cut short: 7 of its 8 bytes"))
        self.tab.move_mouse(*self.centre("#nodes article.fault tr", cut))
        self.assertEqual(lit(), (list(range(32, 40)), [3], [(3, cut)]))
        self.assertEqual([cell["kind"] for cell in self.state()["cells"][32:40]],
                         ["fault"] * 7 + ["missing"])
        self.tab.move_mouse(5, 5)
        self.assertEqual(lit(), ([], [], []))

    # --- variables dropped on the page --------------------------------------------------------

    def make_option(self, name, description, paths, *more, data_only=False):
        """A load option in the scratch folder, made by devpath: an efivarfs file, or with
        data_only the variable's data alone."""
        path = os.path.join(self.scratch, name)
        arguments = ["make-load-option", "--description", description, "-o", path, *more]
        for text in paths:
            arguments += ["--path", text]
        status, _, err = self.devpath.run(*arguments, *(["--data"] if data_only else []))
        self.assertEqual(status, 0, err)
        return path

    def option_lines(self, path, *flags):
        """devpath load-option's lines of the file, by label."""
        status, out, err = self.devpath.run("load-option", *flags, path)
        self.assertEqual(status, 0, err)
        return dict(line.split(": ", 1) for line in out.splitlines())

    def check_option(self, path, *flags, base=4):
        """The dropped option's summary, cards and bytes against devpath load-option and explain."""
        told = json.loads(self.devpath.run("load-option", "--json", *flags, path)[1])
        lines = self.option_lines(path, *flags)
        self.drop(path)
        shown = self.state()
        with open(path, "rb") as f:
            contents = f.read()
        self.assertEqual("".join(cell["hex"] for cell in shown["cells"]), contents.hex())
        self.assertIsNone(shown["fault"])
        # Every line devpath prints (but the optional data's bytes, which the card shows) is on the
        # page with the same value; paths are printed with shortcuts allowed.
        expected = {label: value for label, value in lines.items() if label != "optional data"}
        self.assertEqual({label: value for label, value in shown["lines"].items()
                          if label != "read as"}, expected)
        option, word = shown["cards"][1 if base else 0], shown["cards"][0]
        rows = {row["cells"][3]: row["cells"] for row in option["rows"]}
        self.assertEqual(rows["Attributes"][5], lines["attributes"])
        self.assertEqual(rows["Attributes"][4], spaced(contents[base:base + 4].hex()))
        described = told["description"]
        self.assertEqual(rows["Description"][5],
                         lines.get("description (escaped)", f'"{described}"'))
        if base:
            self.assertEqual(word["rows"][0]["cells"][5], lines["variable attributes"])
            self.assertEqual(told["variable_attributes"], int.from_bytes(contents[:4], "little"))
        # Each path's nodes, where its bytes lie in the file, as explain shows them.
        for index, text in enumerate(told["paths"]):
            data = self.devpath.built(text)
            at = contents.index(data, base)
            cards = [card for card in shown["cards"]
                     if (card["title"] or "").startswith(f"path {index}, node ")]
            answer, headers = self.devpath.explained([data.hex()])[0]
            self.check_all_explained({"cards": cards}, (answer, headers), at)
        optional = shown["cards"][-1]
        self.assertEqual(optional["title"], "optional data")
        self.assertEqual(contents[optional["from"]:optional["to"]].hex(), told["optional_data_hex"])
        return shown

    def test_dropped_load_options_show_what_devpath_load_option_reads(self):
        self.set_switches(False, True)
        entries = [
            (f"Boot0003-{GLOBAL_GUID}", "Linux Boot Manager",
             ["HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)/"
              "\\EFI\\systemd\\systemd-bootx64.efi"], []),
            (f"Boot0001-{GLOBAL_GUID}", "UEFI: NVMe SSD 1TB",
             ["PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)"],
             ["--optional-data-hex", "4eac0881119f594d850ee21a522c59b2"]),
            (f"Boot0000-{GLOBAL_GUID}", "UEFI PXEv4 (MAC:54E1AD8F3C21)",
             ["PciRoot(0x0)/Pci(0x1F,0x6)/MAC(54E1AD8F3C21,0x0)/"
              "IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)"], ["--attributes", "0x101"]),
            (f"Boot0007-{GLOBAL_GUID}", "Debian (EFI stub)",
             ["HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)/"
              "\\vmlinuz-6.1.0-13-amd64"],
             ["--optional-data-text", "root=/dev/nvme0n1p2 ro initrd=\\initrd.img-6.1.0-13-amd64"]),
            (f"Driver0002-{GLOBAL_GUID}", "two paths, \x1b[2J and a quote \"",
             ["PciRoot(0x0)/Pci(0x14,0x0)/USB(0x3,0x0)", "PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x0,0xFFFF,0x0)"],
             ["--optional-data-hex", "726f6f743d2f00"]),
        ]
        for name, description, paths, more in entries:
            with self.subTest(name.split("-")[0]):
                path = self.make_option(name, description, paths, *more)
                self.check_option(path)
        with self.subTest("the data alone, in a file of another name"):
            path = self.make_option("Boot0002.bin", "UEFI: USB Flash Disk 1.00",
                                    ["PciRoot(0x0)/Pci(0x14,0x0)/USB(0x3,0x0)"], data_only=True)
            shown = self.check_option(path, "--data", base=0)
            self.assertTrue(shown["lines"]["read as"].startswith("Boot0002.bin: Boot0002, without "
                                                                 "the attribute word"))

    def test_a_damaged_load_option_shows_the_fault_devpath_load_option_reports(self):
        good = self.make_option(f"Boot0004-{GLOBAL_GUID}", "UEFI: NVMe SSD 1TB",
                                ["PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/"
                                 "NVMe(0x1,00-25-38-5B-91-B0-4F-21)"])
        with open(good, "rb") as f:
            contents = f.read()
        list_length = int.from_bytes(contents[8:10], "little")
        damaged = {
            "FilePathListLength one byte past the data":
                contents[:8] + (list_length + 1).to_bytes(2, "little") + contents[10:],
            "the end node cut off the path list": contents[:-2],
            "a description without its NUL": contents[:20],
            "shorter than the attribute word": contents[:3],
        }
        for reason, data in damaged.items():
            with self.subTest(reason):
                with open(good, "wb") as f:
                    f.write(data)
                # devpath variable says what is wrong with the file as a variable's (one too short
                # for its attribute word), devpath load-option what is wrong with its option.
                short = len(data) < 4
                status, _, err = self.devpath.run("variable" if short else "load-option", good)
                self.assertEqual(status, 1)
                self.drop(good)
                shown = self.state()
                told = err.strip().removeprefix(f"devpath: {good}: ")
                self.assertEqual(shown["fault"], told)
                self.assertEqual("".join(cell["hex"] for cell in shown["cells"]), data.hex())
                byte = re.search(r"\(byte (\d+) of the file\)", told)
                if byte:
                    self.assertEqual(shown["cards"][-1]["from"], int(byte.group(1)))
                    self.assertTrue(shown["cards"][-1]["fault"])

    def test_dropped_device_path_variables_show_what_devpath_variable_reads(self):
        self.set_switches(False, True)
        consoles = ("PciRoot(0x0)/Pci(0x1F,0x0)/Acpi(PNP0501,0x0)/Uart(115200,8,N,1)/VenPcAnsi(),"
                    "PciRoot(0x0)/Pci(0x2,0x0)/AcpiAdr(0x80010100)")
        data = self.devpath.built(consoles)
        # Both files hold the same paths after their words: devpath explain reads them once.
        explained = self.devpath.explained([data.hex()])[0]
        for name, word in ((f"ConOut-{GLOBAL_GUID}", (7).to_bytes(4, "little")),
                           (f"ErrOutDev-{GLOBAL_GUID}", (6).to_bytes(4, "little"))):
            with self.subTest(name.split("-")[0]):
                path = os.path.join(self.scratch, name)
                with open(path, "wb") as f:
                    f.write(word + data)
                status, out, err = self.devpath.run("variable", "--json", path)
                self.assertEqual(status, 0, err)
                told = json.loads(out)
                self.drop(path)
                shown = self.state()
                self.assertIsNone(shown["fault"])
                self.assertEqual([shown["lines"].get(f"instance {index}")
                                  for index in range(len(told["value"]["paths"]) + 1)],
                                 told["value"]["paths"] + [None])
                self.check_all_explained(shown, explained, 4)
                self.assertEqual(shown["cards"][0]["rows"][0]["cells"][5].split(" ")[0],
                                 f"0x{told['attributes']:08X}")
        with self.subTest("a ConOut cut short"):
            path = os.path.join(self.scratch, f"ConOut-{GLOBAL_GUID}")
            with open(path, "wb") as f:
                f.write((7).to_bytes(4, "little") + data[:-3])
            status, _, err = self.devpath.run("variable", path)
            self.assertEqual(status, 1)
            self.drop(path)
            shown = self.state()
            self.assertEqual(shown["fault"], err.strip().removeprefix("devpath: ConOut: "))
            answer, headers = self.devpath.explained([data[:-3].hex()])[0]
            self.check_all_explained(shown, (answer, headers), 4)

    def test_a_link_to_a_dropped_file_shows_the_same_file(self):
        path = self.make_option(f"Boot0005-{GLOBAL_GUID}", "Windows Boot Manager",
                                ["HD(2,GPT,1D7C5C9E-7A32-4D07-9C1E-3B0B2A52F6A0,0x1000,0x32000)/"
                                 "\\EFI\\Microsoft\\Boot\\bootmgfw.efi"])
        self.drop(path)
        self.set_switches(False, True)
        first = self.state()
        other = self.open_tab(self.tab.evaluate("location.href"))
        try:
            again = self.state(other)
            self.assertEqual((again["cells"], again["cards"], again["lines"], again["shortcuts"]),
                             (first["cells"], first["cards"], first["lines"], True))
        finally:
            other.close()
        # Typing in the box puts the box's input in place of the file.
        self.enter(SIX_NODES)
        self.check_path(self.state(), self.devpath.built(SIX_NODES), False, True)

    def test_a_real_boot_entry_is_shown_and_kept_as_a_screenshot(self):
        path = self.make_option(f"Boot0001-{GLOBAL_GUID}", "UEFI: NVMe SSD 1TB",
                                ["PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/"
                                 "NVMe(0x1,00-25-38-5B-91-B0-4F-21)"],
                                "--optional-data-hex", "4eac0881119f594d850ee21a522c59b2")
        self.set_switches(False, True)
        self.check_option(path)
        # A window tall enough for the whole entry, its NVMe node pointed at.
        tab = self.open_tab(self.tab.evaluate("location.href"))
        try:
            tab.call("Emulation.setDeviceMetricsOverride", width=1280, height=1500,
                     deviceScaleFactor=1, mobile=False)
            tab.evaluate("new Promise((done) => requestAnimationFrame(() => done(true)))")
            tab.move_mouse(*self.centre("#nodes article header", 5, tab=tab))
            self.assertEqual(tab.evaluate("window.scrollY"), 0, "the whole entry is in the window")
            self.assertEqual([card["title"] for card in self.state(tab)["cards"] if card["lit"]],
                             ["path 0, node 3"])
            os.makedirs(OPTIONS.artifacts, exist_ok=True)
            shot = os.path.join(OPTIONS.artifacts, "boot-entry-nvme.png")
            tab.screenshot(shot)
        finally:
            tab.close()
        with open(shot, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")),
                         (1280, 1500))
        print(f"\nscreenshot of Boot0001 explained: {shot}", flush=True)

    # --- numbers ------------------------------------------------------------------------------

    def test_a_six_node_path_is_shown_and_the_time_it_takes_is_printed(self):
        runs = 40
        times = self.tab.evaluate(f"""(async (texts, runs) => {{
          const input = document.getElementById('input');
          const handled = [], painted = [];
          for (let run = 0; run < runs; run++) {{
            const start = performance.now();
            input.value = texts[run % 2];
            input.dispatchEvent(new Event('input'));
            handled.push(performance.now() - start);
            await new Promise((done) => requestAnimationFrame(() => done()));
            painted.push(performance.now() - start);
          }}
          return {{handled, painted}};
        }})({json.dumps([SIX_NODES_TOO, SIX_NODES])}, {runs})""")
        shown = self.state()
        data = self.devpath.built(SIX_NODES)
        self.assertEqual(len(walk(data)), 7, "six nodes and the end node")
        self.check_path(shown, data)
        self.check_all_explained(shown, self.devpath.explained([SIX_NODES])[0])
        handled, painted = times["handled"], times["painted"]
        print(f"\nsix-node path, input change to shown with every field, {runs} runs: handled in "
              f"median {statistics.median(handled):.2f} ms (min {min(handled):.2f}, max "
              f"{max(handled):.2f}); on screen by the next frame in median "
              f"{statistics.median(painted):.2f} ms (max {max(painted):.2f})", flush=True)

    def test_the_page_with_its_module_fits_its_budget(self):
        with open(OPTIONS.budget) as f:
            budget = int(f.read().split()[0])
        size = os.path.getsize(OPTIONS.page)
        parts = self.tab.evaluate("""(() => {
          const bytes = (text) => new TextEncoder().encode(text).length;
          const module = document.getElementById('module').textContent.trim();
          return {base64: module.length, module: atob(module).length,
                  script: bytes(document.querySelectorAll('script')[1].textContent),
                  style: bytes(document.querySelector('style').textContent)};
        })()""")
        print(f"\npage: {size} bytes in all, one file (module {parts['module']} bytes, "
              f"{parts['base64']} as base64; script {parts['script']}; style {parts['style']}; "
              f"HTML {size - parts['base64'] - parts['script'] - parts['style']}); "
              f"budget {budget}", flush=True)
        self.assertLessEqual(size, budget)

def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--devpath", required=True)
    parser.add_argument("--budget", required=True)
    parser.add_argument("--artifacts", required=True)
    OPTIONS, rest = parser.parse_known_args()
    for path in (OPTIONS.page, OPTIONS.devpath):
        if not os.path.exists(path):
            sys.exit(f"page_test: {path} is missing (make test builds the page and devpath)")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
