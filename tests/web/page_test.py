#!/usr/bin/env python3
"""The explainer page in headless Chromium, loaded from file:// as a user opens it, checked
against the devpath tool of the host build for the same input: every byte and band, every node's
extent and text, the whole text, faults at their byte with the tool's words, the switches, the
link in the address, pointing, the page's size against its budget, and the time from an input
change to a six-node path shown (printed, not judged).

Usage: page_test.py --page build/web/explainer.html --devpath build/host/bin/devpath
                    --budget web/page-budget.txt --artifacts build/web/artifacts"""
import argparse
import base64
import json
import os
import statistics
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402

OPTIONS = None

GUID_A = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
GUID_B = "7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1"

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


def switch_flags(display_only, shortcuts):
    return (["--display-only"] if display_only else []) + (["--shortcuts"] if shortcuts else [])


def walk(data):
    """The whole nodes at the start of the bytes, to the end node: (offset, length) each."""
    nodes, offset = [], 0
    while len(data) - offset >= 4:
        length = data[offset + 2] | data[offset + 3] << 8
        if length < 4 or length > len(data) - offset:
            break
        nodes.append((offset, length))
        offset += length
        if data[offset - length] == 0x7F and data[offset - length + 1] == 0xFF:
            break
    return nodes


def is_end_of_path(data, offset):
    return data[offset] == 0x7F and data[offset + 1] == 0xFF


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
    text: card.querySelector('code.node-text')?.textContent ?? null,
    message: card.querySelector('.message')?.textContent ?? null,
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


class ExplainerPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.devpath = Devpath(OPTIONS.devpath)
        cls.url = "file://" + urllib.parse.quote(os.path.abspath(OPTIONS.page))
        cls.browser = Browser()
        cls.tab = cls.open_tab()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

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

    def centre(self, selector, index=0, tab=None):
        box = (tab or self.tab).evaluate(
            f"(() => {{ const r = document.querySelectorAll({json.dumps(selector)})[{index}]"
            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        return box[0], box[1]

    def set_switches(self, display_only, shortcuts, tab=None):
        tab = tab or self.tab
        for name, wanted in (("display-only", display_only), ("shortcuts", shortcuts)):
            if tab.evaluate(f"document.getElementById('{name}').checked") != wanted:
                tab.click(*self.centre(f"#{name}", tab=tab))
            self.assertEqual(tab.evaluate(f"document.getElementById('{name}').checked"), wanted)

    def state(self, tab=None):
        shown = (tab or self.tab).evaluate(STATE)
        self.assertEqual(shown["live"], 0, "the module holds blocks the page did not free")
        return shown

    # --- what the page must show, from devpath ------------------------------------------------

    def check_nodes(self, shown, data, nodes, flags):
        """The node cards, and the bands of their bytes, are the nodes at their offsets with the
        texts devpath gives each node."""
        cards = [card for card in shown["cards"] if not card["fault"]]
        self.assertEqual([(card["from"], card["to"] - card["from"]) for card in cards], nodes)
        texts = self.devpath.lines(
            "to-text", [data[offset:offset + length].hex() for offset, length in nodes],
            "--node", *flags)
        for index, ((offset, length), card, told) in enumerate(zip(nodes, cards, texts)):
            self.assertEqual(card["band"], f"var(--band-{index % 8})")
            if is_end_of_path(data, offset):
                self.assertIsNone(card["text"], f"the end node at byte {offset} has no text")
            else:
                self.assertEqual(told["status"], "ok", told)
                self.assertEqual(card["text"], told["text"], f"node {index} at byte {offset}")
            for cell in shown["cells"][offset:offset + length]:
                self.assertEqual((cell["kind"], cell["band"]), ("banded", card["band"]),
                                 f"byte {cell['at']} of node {index}")

    def check_path(self, shown, data, display_only=False, shortcuts=False):
        flags = switch_flags(display_only, shortcuts)
        told = self.devpath.one("to-text", data.hex(), *flags)
        self.assertEqual(told["status"], "ok", told)
        self.assertIsNone(shown["fault"])
        self.assertEqual(shown["lines"].get("text"), told["text"])
        self.assertEqual("".join(cell["hex"] for cell in shown["cells"]), data.hex())
        nodes = walk(data)
        self.assertEqual(sum(length for _, length in nodes), len(data))
        self.check_nodes(shown, data, nodes, flags)

    def setUp(self):
        self.set_switches(False, False)

    # --- the tests ----------------------------------------------------------------------------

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

    def test_the_switches_give_the_texts_devpath_gives_with_its_flags(self):
        for text, switch, reason in SWITCHED:
            with self.subTest(reason):
                data = bytes.fromhex(self.devpath.one("from-text", text)["hex"])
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
        for given, reason in DAMAGED_BYTES:
            with self.subTest(reason):
                told = self.devpath.one("to-text", given)
                self.assertEqual(told["status"], "error", told)
                self.enter(given)
                shown = self.state()
                self.assertEqual(shown["fault"], told["error"]["message"])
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
            data = bytes.fromhex(self.devpath.one("from-text", SIX_NODES)["hex"])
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
        nodes = walk(bytes.fromhex(self.devpath.one("from-text", text)["hex"]))
        self.enter(text)

        def lit():
            shown = self.state()
            rows = self.tab.evaluate("Array.from(document.querySelectorAll('#nodes tr'), "
                                     "(row) => row.classList.contains('lit'))")
            return ([cell["at"] for cell in shown["cells"] if cell["lit"]],
                    [index for index, card in enumerate(shown["cards"]) if card["lit"]],
                    [index for index, row in enumerate(rows) if row])

        for index, (offset, length) in enumerate(nodes):
            with self.subTest(f"node {index}"):
                whole = list(range(offset, offset + length))
                header = list(range(offset, offset + 4))
                self.tab.move_mouse(*self.centre("#nodes article header", index))
                self.assertEqual(lit(), (whole, [index], []))
                # A byte past the header lights its node; a header byte, the header's row (the
                # smallest part that holds it) and the node.
                if length > 4:
                    self.tab.move_mouse(*self.centre("#bytes .byte", offset + length - 1))
                    self.assertEqual(lit(), (whole, [index], []))
                self.tab.move_mouse(*self.centre("#bytes .byte", offset + 1))
                self.assertEqual(lit(), (header, [index], [index]))
                self.tab.move_mouse(*self.centre("#nodes article tr", index))
                self.assertEqual(lit(), (header, [index], [index]))
        # The bytes of a fault light the fault.
        self.enter(DAMAGED_BYTES[0][0])
        self.tab.move_mouse(*self.centre("#bytes .byte", 30))
        self.assertEqual(lit(), (list(range(24, 39)), [3], []))
        self.tab.move_mouse(5, 5)
        self.assertEqual(lit(), ([], [], []))

    def test_a_real_boot_entry_is_shown_and_kept_as_a_screenshot(self):
        text = "PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)"
        self.enter(text)
        self.check_path(self.state(), bytes.fromhex(self.devpath.one("from-text", text)["hex"]))
        self.tab.move_mouse(*self.centre("#nodes article header", 3))
        os.makedirs(OPTIONS.artifacts, exist_ok=True)
        path = os.path.join(OPTIONS.artifacts, "boot-entry-nvme.png")
        self.tab.screenshot(path)
        with open(path, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")),
                         (1280, 900))
        print(f"\nscreenshot of Boot0001's path: {path}", flush=True)
        self.tab.move_mouse(5, 5)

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
        data = bytes.fromhex(self.devpath.one("from-text", SIX_NODES)["hex"])
        self.assertEqual(len(walk(data)), 7, "six nodes and the end node")
        self.check_path(shown, data)
        handled, painted = times["handled"], times["painted"]
        print(f"\nsix-node path, input change to shown, {runs} runs: handled in median "
              f"{statistics.median(handled):.2f} ms (min {min(handled):.2f}, max {max(handled):.2f});"
              f" on screen by the next frame in median {statistics.median(painted):.2f} ms "
              f"(max {max(painted):.2f})", flush=True)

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
