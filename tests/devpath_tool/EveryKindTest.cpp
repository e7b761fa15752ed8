// Every keyword of the tables through `devpath from-text --node`, and every node kind through
// `devpath to-text --node`. Each text below is the canonical text of its node (with shortcut
// keywords), so with --strict it must give bytes that print as the same text again; and every
// keyword of the table, known here or not, builds a node from empty arguments whose text reads
// back.
#include "devicepath/Tables.h"
#include "sim/Text.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::Lines;
using testsupport::RunTool;
using testsupport::ToolRun;

// A macro and not a constant, so that the compiler joins it with the string literals beside it, as
// in "VenHw(" GUID_TEXT ",0A1B)". Its digits are upper case because the round trip is compared
// character by character.
#define GUID_TEXT "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"

// One canonical node text for each keyword this test knows, in table order, then the two node
// kinds that no keyword builds: a file path and the end of an instance.
const std::vector<std::string> NodeTexts = {
    "Path(0x7F,0x2,AB)",
    "HardwarePath(0x7,AB)",
    "Pci(0x1F,0x2)",
    "PcCard(0x1)",
    "MemoryMapped(0xB,0xA000,0xAFFF)",
    "VenHw(" GUID_TEXT ",0A1B)",
    "Ctrl(0x10)",
    "BMC(0x1,0x1000)",
    "AcpiPath(0x7,AB)",
    "Acpi(PNP0C0A,0x1)",
    "PciRoot(0x0)",
    "PcieRoot(0x1)",
    "Floppy(0x0)",
    "Keyboard(0x2)",
    "Serial(0x1)",
    "ParallelPort(0x0)",
    "AcpiEx(PNP0A03,PNP0A08,0x5,a,b,c)",
    "AcpiExp(PNP0501,PNP0C0A,COM1)",
    "AcpiAdr(0x1,0x2,0x3)",
    "Msg(0x7F,AB)",
    "Ata(Secondary,Slave,0x1)",
    "Scsi(0x1,0x2)",
    "Fibre(0x1122334455667788,0x1)",
    "FibreEx(0x1122334455667788,0x0000000000000001)",
    "I1394(0000000000000010)",
    "USB(0x2,0x0)",
    "I2O(0x5)",
    "Infiniband(0x1," GUID_TEXT ",0x2,0x3,0x4)",
    "VenMsg(" GUID_TEXT ")",
    "VenPcAnsi()",
    "VenVt100()",
    "VenVt100Plus()",
    "VenUtf8()",
    "UartFlowCtrl(Hardware)",
    "SAS(0x10,0x1,0x2,SATA,External,Expanded,0,0x0)",
    "SasEx(0x0000000000005000,0x0000000000000000,0x1,SAS,Internal,Direct,0)",
    "NVMe(0x1,00-11-22-33-44-55-66-77)",
    "UFS(0x1,0x2)",
    "SD(0x1)",
    "eMMC(0x2)",
    "DebugPort()",
    "MAC(001122334455,0x1)",
    "IPv4(192.168.0.2,TCP,Static,192.168.0.1,192.168.0.254,255.255.255.0)",
    "IPv6(2001:1234:0000:0000:0000:0000:0000:0001,UDP,StatelessAutoConfigure,"
    "2001:1234:0000:0000:0000:0000:0000:0002,0x40,2001:1234:0000:0000:0000:0000:0000:00FE)",
    "Uart(115200,8,N,1)",
    "UsbClass(0x1,0x2,0x5,0x4,0x5)",
    "UsbAudio(0x1,0x2,0x3,0x4)",
    "UsbCDCControl(0x1,0x2,0x3,0x4)",
    "UsbHID(0x1,0x2,0x3,0x4)",
    "UsbImage(0x1,0x2,0x3,0x4)",
    "UsbPrinter(0x1,0x2,0x3,0x4)",
    "UsbMassStorage(0x1,0x2,0x3,0x4)",
    "UsbHub(0x1,0x2,0x3,0x4)",
    "UsbCDCData(0x1,0x2,0x3,0x4)",
    "UsbSmartCard(0x1,0x2,0x3,0x4)",
    "UsbVideo(0x1,0x2,0x3,0x4)",
    "UsbDiagnostic(0x1,0x2,0x3,0x4)",
    "UsbWireless(0x1,0x2,0x3,0x4)",
    "UsbDeviceFirmwareUpdate(0x1,0x2,0x3)",
    "UsbIrdaBridge(0x1,0x2,0x3)",
    "UsbTestAndMeasurement(0x1,0x2,0x3)",
    "UsbWwid(0x1,0x2,0x3,\"AB\")",
    "Unit(0x1)",
    "iSCSI(iqn.x,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)",
    "Vlan(16)",
    "Dns(192.168.0.1,192.168.0.2)",
    "Uri(http://host/a/b)",
    "Bluetooth(001122334455)",
    "Wi-Fi(home)",
    "BluetoothLE(001122334455,0x01)",
    "MediaPath(0x7F,AB)",
    "HD(1,GPT," GUID_TEXT ",0x800,0x100000)",
    "CDROM(0x1,0x2,0x3)",
    "VenMedia(" GUID_TEXT ",AB)",
    "Media(" GUID_TEXT ")",
    "Fv(" GUID_TEXT ")",
    "FvFile(" GUID_TEXT ")",
    "Offset(0x1,0x2)",
    "RamDisk(0x1000,0x2000,0," GUID_TEXT ")",
    "VirtualDisk(0x1000,0x2000,1)",
    "VirtualCD(0x1000,0x2000,2)",
    "PersistentVirtualDisk(0x1000,0x2000,3)",
    "PersistentVirtualCD(0x1000,0x2000,4)",
    "BbsPath(0x7F,AB)",
    "BBS(HD,disk,0x1)",
    "Sata(0x0,0xFFFF,0x0)",
    "\\EFI\\BOOT\\BOOTX64.EFI",
    ",",
};

// Builds the tool's standard input with one node on each line, the last one closed by a newline
// too. The order is kept, since results are matched to NodeTexts by position. Inside this function
// the parameter hides the testsupport function Lines.
std::string Joined(const std::vector<std::string> &Lines) {
  std::string Text;
  for (const std::string &Line : Lines) {
    Text += Line + "\n";
  }
  return Text;
}

std::vector<std::string> TableKeywords() {
  std::vector<std::string> Keywords;
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    Keywords.push_back(sim::Utf8FromWide(Row->Keyword));
  }
  return Keywords;
}

// The keywords that build no node from empty arguments: a list of name servers needs one.
const std::set<std::string> NoNodeWhenEmpty = {"Dns"};

// The node kind of each line of hex.
std::set<std::pair<int, int>> KindsOf(const std::vector<std::string> &Hex) {
  std::set<std::pair<int, int>> Kinds;
  for (const std::string &Node : Hex) {
    EXPECT_GE(Node.size(), 8u) << Node;
    if (Node.size() >= 8) {
      Kinds.emplace(std::stoi(Node.substr(0, 2), nullptr, 16),
                    std::stoi(Node.substr(2, 2), nullptr, 16));
    }
  }
  return Kinds;
}

class EveryKind : public ::testing::Test {
protected:
  // One tool run over the lines, which must all convert.
  std::vector<std::string> Convert(const std::vector<std::string> &Arguments,
                                   const std::vector<std::string> &Input) {
    const ToolRun Run = RunTool(DEVPATH_PATH, Arguments, Scratch.Path(), {.Stdin = Joined(Input)});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Run.Err, "");
    std::vector<std::string> Output = Lines(Run.Out);
    EXPECT_EQ(Output.size(), Input.size());
    Output.resize(Input.size());
    return Output;
  }

  testsupport::ScratchFolder Scratch{"devpath-every-kind"};
};

TEST_F(EveryKind, TheTextsNameKeywordsOfTheTableOnceEach) {
  const std::vector<std::string> Keywords = TableKeywords();
  std::set<std::string> Named;
  for (const std::string &Text : NodeTexts) {
    const std::size_t Open = Text.find('(');
    if (Open == std::string::npos) {
      continue; // the file path and the end of an instance
    }
    const std::string Keyword = Text.substr(0, Open);
    EXPECT_NE(std::find(Keywords.begin(), Keywords.end(), Keyword), Keywords.end()) << Text;
    EXPECT_TRUE(Named.insert(Keyword).second) << "two texts for " << Keyword;
  }
}

TEST_F(EveryKind, EveryCanonicalTextConvertsBothWaysThroughTheTool) {
  const std::vector<std::string> Hex = Convert({"from-text", "--node", "--strict"}, NodeTexts);
  EXPECT_EQ(Convert({"to-text", "--node", "--shortcuts", "--strict"}, Hex), NodeTexts);
}

TEST_F(EveryKind, EveryKeywordBuildsANodeWhoseTextReadsBack) {
  // All arguments empty: what the text of such a node reads back into prints the same again.
  std::vector<std::string> Empty;
  for (const std::string &Keyword : TableKeywords()) {
    if (NoNodeWhenEmpty.count(Keyword) == 0) {
      Empty.push_back(Keyword + "()");
    }
  }
  const std::vector<std::string> First = Convert({"from-text", "--node"}, Empty);
  const std::vector<std::string> Second =
      Convert({"from-text", "--node"}, Convert({"to-text", "--node", "--shortcuts"}, First));
  const std::vector<std::string> Third =
      Convert({"from-text", "--node"}, Convert({"to-text", "--node", "--shortcuts"}, Second));
  EXPECT_EQ(Third, Second);
  for (std::size_t Line = 0; Line < Empty.size() && Line < First.size(); ++Line) {
    EXPECT_EQ(First[Line].substr(0, 4), Second[Line].substr(0, 4))
        << Empty[Line] << " reads back into another node kind";
  }
}

TEST_F(EveryKind, TheTextsBuildEveryNodeKind) {
  // A keyword without a text here stands for its kind with its empty-argument node.
  std::vector<std::string> Input = NodeTexts;
  for (const std::string &Keyword : TableKeywords()) {
    const bool Known =
        std::any_of(NodeTexts.begin(), NodeTexts.end(),
                    [&](const std::string &Text) { return Text.rfind(Keyword + "(", 0) == 0; });
    if (!Known) {
      Input.push_back(Keyword + "()");
    }
  }
  const std::set<std::pair<int, int>> Kinds = KindsOf(Convert({"from-text", "--node"}, Input));
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    EXPECT_TRUE(Kinds.count({Row->Type, Row->SubType}) == 1)
        << "nothing above builds " << int(Row->Type) << "/" << int(Row->SubType);
  }
}

TEST_F(EveryKind, TheEndOfAWholePathConvertsAsOneNode) {
  // Its text reads back as one node; inside a whole path it would end the path early.
  const std::vector<std::string> Texts = {"Path(0x7F,0xFF)", "Path(0x7F,0xFF,00)"};
  const std::vector<std::string> Hex = Convert({"from-text", "--node", "--strict"}, Texts);
  EXPECT_EQ(Hex, (std::vector<std::string>{"7fff0400", "7fff050000"}));
  EXPECT_EQ(Convert({"to-text", "--node", "--strict"}, Hex), Texts);
  EXPECT_EQ(Convert({"from-text", "--node"}, {"Path(0x7F,255,)"}),
            std::vector<std::string>{"7fff0400"});

  const ToolRun Path = RunTool(DEVPATH_PATH, {"from-text"}, Scratch.Path(),
                               {.Stdin = "Pci(0x0,0x0)/Path(0x7F,0xFF)\n"});
  EXPECT_EQ(Path.ExitCode, 1);
  EXPECT_EQ(Path.Out, "\n");
  EXPECT_EQ(Path.Err, "devpath: line 1: the end of a whole path inside the path (it would end the "
                      "path there) at column 14\n");
}

} // namespace
