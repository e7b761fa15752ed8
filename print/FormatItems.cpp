// The fill rules shared by every item: field width, alignment, prefix and body fill.
#include "print/FormatItems.h"

#include "print/TextWords.h"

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
    UINT8 *To = Out.Buffer + Count * Size;
    const UINTN Before = Spec.Has(LeftAlign) ? 0 : Fill;
    FillSlots(To, Before, ' ', Size);
    To += Before * Size;
    if (Item.Prefix != 0) {
      FillSlots(To, 1, Item.Prefix, Size);
      To += Size;
    }
    FillSlots(To, Body - Length, Item.BodyFill, Size);
    To += (Body - Length) * Size;
    if (Item.TextCharSize == Size) {
      MoveBytes(To, Item.Text, Item.Length * Size);
    } else {
      ConvertChars(To, Size, Item.Text, Item.TextCharSize, Item.Length);
    }
    To += Item.Length * Size;
    FillSlots(To, Fill - Before, ' ', Size);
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
