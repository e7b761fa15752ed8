// A node explained field by field from its kind's description: every field placed at its offset
// (or after the field before it), its bytes, and its value decoded by its kind; the bytes no
// field describes; what a short node lacks; the kind's and the type's names. devpath explain and
// the explainer page both print what this computes, so the two cannot disagree.
//
//   01 01 06 00 02 1F                              Pci, Type 0x01 (hardware), Length 6
//     Function  at 4, 1 byte held    "0x2 (2)"
//     Device    at 5, 1 byte held    "0x1F (31)"
//
//   02 01 0C 00 D0 41                              the input ends inside the node
//     note      "the input holds 6 of its 12 bytes"
//     HID       at 4, 4 bytes wide, 2 held   "cut short: 2 of its 4 bytes, the input ends inside
//     it" UID       at 8, 4 bytes wide, 0 held   "missing: the input ends before it"
//
// Nothing is read past the node's Length or past the bytes the caller says are there. The texts
// are written with the format engine into one pool text, which the explanation owns.
//
// Part of the library the host's tools and the page are built with (DEVICEPATH_FIELD_NAMES);
// the image leaves it out.
#pragma once

#include "devicepath/NodeDescription.h"
#include "print/PoolText.h"

#if DEVICEPATH_FIELD_NAMES

// Count characters from Start of an explanation's Texts.
struct TextPiece {
  UINTN Start;
  UINTN Count;
};

struct ExplainedField {
  const CHAR8 *Name; // the description's, or "(extra)" or "data" for bytes no field describes
  UINTN At;          // from the node's start
  UINTN Width;       // the field's width; 0 for a text of its own length or a run with nothing
  UINTN Held;        // bytes of it the node holds from At: its raw bytes
  TextPiece Value;
};

constexpr UINTN MaxNodeNotes = 2;

struct NodeExplanation {
  PoolText Texts;        // every text of the explanation, one after another
  TextPiece Kind;        // "Pci", "file path", "end of the whole path", ...
  const CHAR8 *TypeName; // "hardware", "ACPI", ..., "unknown type"
  TextPiece Notes[MaxNodeNotes];
  UINTN NoteCount;
  ExplainedField *Fields; // a pool block, in the order of their bytes (for equal offsets, the
                          // description's order, and bytes no field describes after)
  UINTN FieldCount;
  // The node lies whole in the input and is not the end of the whole path: it has a text.
  BOOLEAN HasText;
};

// Explains the node at Node, whose header says Length bytes, of which Visible (at most Length, at
// least the four header bytes) may be read; Kind is its description, or null for a kind without
// one. A Length below 4 gives the names alone. EFI_OUT_OF_RESOURCES when the pool is exhausted:
// the explanation is then incomplete, and is freed all the same.
[[nodiscard]] EFI_STATUS ExplainNode(const UINT8 *Node, UINTN Length, UINTN Visible,
                                     const NodeDescription *Kind, NodeExplanation *Explained);
VOID FreeNodeExplanation(NodeExplanation *Explained);

// The decoded value of a field whose Width bytes are at Data: numbers in hex and decimal, an EISA
// ID as its ID text, a GUID in registry form, addresses in their usual notation, other bytes as
// hex.
VOID AppendFieldValue(PoolText *Text, const NodeField &Field, const UINT8 *Data);

// Texts between double quotes, every character that would be ambiguous or unsafe on one line
// escaped: \\ and \" for the quote's own, \n, \r, \t, \xHH (other C0 controls and DEL), \u0085
// (C1 controls) and \uD800 (a lone surrogate). Narrow bytes are read as UTF-8, a byte that is not
// part of a valid sequence written as \xHH.
VOID AppendQuotedWide(PoolText *Text, const CHAR16 *Characters, UINTN Count);
VOID AppendQuotedNarrow(PoolText *Text, const UINT8 *Bytes, UINTN Count);
// The same for the little-endian CHAR16 characters of Size bytes, read byte by byte at any
// alignment; a last odd byte is no character.
VOID AppendQuotedWideBytes(PoolText *Text, const UINT8 *Bytes, UINTN Size);

// Lowercase hex, two digits a byte, with nothing between them.
VOID AppendLowerHex(PoolText *Text, const UINT8 *Bytes, UINTN Count);
// A number in lowercase hex without leading zeros, as one piece: "1f", "0".
VOID AppendLowerHexNumber(PoolText *Text, UINT64 Value);
// "1 byte", "2 bytes": a count and its noun.
VOID AppendCounted(PoolText *Text, UINTN Count, const CHAR8 *One, const CHAR8 *Many);

#endif
