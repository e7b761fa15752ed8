// The three constant tables that route keywords to parsers and node kinds to converters, and the
// lookups over them. The tables carry C names so that the image can be told to keep them, and
// with them every parser and converter they reach.
#pragma once

#include "devicepath/NodeDescription.h"

struct TextToNodeRow {
  const CHAR16 *Keyword;
  NodeParser Parser;
};

struct NodeToTextRow {
  UINT8 Type;
  UINT8 SubType;
  NodeConverter Converter;
};

struct GenericTypeNameRow {
  UINT8 Type;
  const CHAR16 *Name;
};

struct KeywordDescriptionRow {
  const CHAR16 *Keyword;
  const NodeDescription *Description;
};

struct NodeDescriptionRow {
  UINT8 Type;
  UINT8 SubType;
  const NodeDescription *Description;
};

// Each ends in a row of nulls or zeros.
extern "C" const TextToNodeRow TextToNodeTable[];
extern "C" const NodeToTextRow NodeToTextTable[];
extern "C" const GenericTypeNameRow GenericTypeNameTable[];
// Row for row beside TextToNodeTable: what each keyword reads and the node it builds.
extern "C" const KeywordDescriptionRow KeywordDescriptionTable[];
// Row for row beside NodeToTextTable: the layout of each node kind.
extern "C" const NodeDescriptionRow NodeDescriptionTable[];

// Rows of TextToNodeTable, whose order is fixed, for the converters that write a keyword of a row
// other than their own kind's: they take it from the table rather than keep pointers to it. The
// checks beside the table hold each row to its keyword.
enum KeywordRow : UINT8 {
  PciRootRow = 10,
  PcieRootRow = 11,
  FloppyRow = 12,
  KeyboardRow = 13,
  SerialRow = 14,
  ParallelPortRow = 15,
  VenPcAnsiRow = 29,
  VenVt100Row = 30,
  VenVt100PlusRow = 31,
  VenUtf8Row = 32,
  UartFlowCtrlRow = 33,
  SasRow = 34,
  DebugPortRow = 40,
  UsbClassRow = 45,    // then the fifteen USB class keywords, in the order of their classes
  VirtualDiskRow = 79, // then VirtualCD, PersistentVirtualDisk and PersistentVirtualCD
};

[[nodiscard]] inline const CHAR16 *RowKeyword(UINTN Row) {
  return TextToNodeTable[Row].Keyword;
}

// Exact, case-sensitive comparison of the whole keyword; null when no row has it.
[[nodiscard]] NodeParser FindNodeParser(const CHAR16 *Keyword);
// Null when no row has the pair.
[[nodiscard]] NodeConverter FindNodeConverter(UINT8 Type, UINT8 SubType);
// Null for a type without a generic keyword.
[[nodiscard]] const CHAR16 *GenericTypeName(UINT8 Type);
// Null when no row has the keyword (exact comparison) or the pair.
[[nodiscard]] const NodeDescription *FindKeywordDescription(const CHAR16 *Keyword);
[[nodiscard]] const NodeDescription *FindNodeDescription(UINT8 Type, UINT8 SubType);
