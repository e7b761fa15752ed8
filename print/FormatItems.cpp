// The fill rules shared by every item: field width, alignment, prefix and body fill.
#include "print/FormatItems.h"

void EmitItem(OutputSink &Out, const Directive &Spec, const FormatItem &Item) {
  const UINTN Length = Item.Length + (Item.Prefix != 0 ? 1 : 0);
  const UINTN Body = Item.Body > Length ? Item.Body : Length;
  if (!Spec.Has(LeftAlign)) {
    EmitWidthFill(Out, Spec, Body);
  }
  if (Item.Prefix != 0) {
    EmitChar(Out, Item.Prefix);
  }
  EmitFill(Out, static_cast<INTN>(Body - Length), Item.BodyFill);
  EmitText(Out, Item.Text, Item.Length, Item.TextCharSize);
  if (Spec.Has(LeftAlign)) {
    EmitWidthFill(Out, Spec, Body);
  }
}
