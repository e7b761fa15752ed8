// The fill rules shared by every item: field width, alignment, prefix and body fill.
#include "print/FormatItems.h"


void EmitItem(OutputSink &Out, const Directive &Spec, const FormatItem &Item) {
  const UINTN Length = Item.Length + (Item.Prefix != 0 ? 1 : 0);
  const UINTN Body = Item.Body > Length ? Item.Body : Length;
  const auto Blanks = static_cast<INTN>(Spec.Width - Body);
  const UINTN Fill = Spec.Has(WidthGiven) && Blanks > 0 ? static_cast<UINTN>(Blanks) : 0;
  if (Fill == 0 && Body == Length && Item.Prefix == 0) {
    EmitText(Out, Item.Text, Item.Length, Item.TextCharSize);
    return;
  }
  const UINTN Total = Body + Fill;
  const UINTN Count = Out.Count;
  if (Total <= Out.Capacity && Count <= Out.Capacity - Total) {
    // The whole item fits: written in one go.
    const UINTN Size = Out.CharSize;
    const UINTN Before = Spec.Has(LeftAlign) ? 0 : Fill;
    UINT8 *To = PutFill(Out.Buffer + Count * Size, Size, Before, ' ');
    if (Item.Prefix != 0) {
      To = PutFill(To, Size, 1, Item.Prefix);
    }
    To = PutFill(To, Size, Body - Length, Item.BodyFill);
    To = PutText(To, Size, Item.Text, Item.Length, Item.TextCharSize);
    PutFill(To, Size, Fill - Before, ' ');
    Out.Count = Count + Total;
    return;
  }
  // Cut off at the end of the buffer, or only counted.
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
