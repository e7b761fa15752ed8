// The three constant tables that route keywords to parsers and node kinds to converters, and the
// lookups over them. The tables carry C names so that the image can be told to keep them, and
// with them every parser and converter they reach.
#pragma once

#include "devicepath/NodeModel.h"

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

// Each ends in a row of nulls or zeros.
extern "C" const TextToNodeRow TextToNodeTable[];
extern "C" const NodeToTextRow NodeToTextTable[];
extern "C" const GenericTypeNameRow GenericTypeNameTable[];

// Exact, case-sensitive comparison of the whole keyword; null when no row has it.
[[nodiscard]] NodeParser FindNodeParser(const CHAR16 *Keyword);
// Null when no row has the pair.
[[nodiscard]] NodeConverter FindNodeConverter(UINT8 Type, UINT8 SubType);
// Null for a type without a generic keyword.
[[nodiscard]] const CHAR16 *GenericTypeName(UINT8 Type);
