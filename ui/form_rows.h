// The design tables of the forms: one row per element, in drawing order, read by one loop into
// a Form. Shared by the progress window and the shutdown notice.
#pragma once

#include <cstdint>

#include "platform/form.h"

namespace zarn {

enum class FontKind { Standard, Tahoma15Bold, Tahoma9Bold };

struct ElementRow {
  const char* name;
  ElementKind kind;
  std::int32_t left, top, width, height;  // twips
  bool filled;
  std::uint32_t fill;
  bool bordered;
  std::uint32_t border;
  bool standardTextColor;
  std::uint32_t textColor;
  FontKind font;
  TextAlign align;
  const char* text;
  std::uint32_t intervalMs;
};

template <std::size_t N>
void AddRows(Form& form, const ElementRow (&rows)[N]) {
  for (const ElementRow& r : rows) {
    FormElement e;
    e.name = r.name;
    e.kind = r.kind;
    e.left = r.left;
    e.top = r.top;
    e.width = r.width;
    e.height = r.height;
    e.filled = r.filled;
    e.fillColor = RgbColor(r.fill);
    e.bordered = r.bordered;
    e.borderColor = RgbColor(r.border);
    e.textColor = r.standardTextColor ? kStandardTextColor : RgbColor(r.textColor);
    switch (r.font) {
      case FontKind::Standard:
        break;
      case FontKind::Tahoma15Bold:
        e.font = FormFont{"Tahoma", 15.75, 700};
        break;
      case FontKind::Tahoma9Bold:
        e.font = FormFont{"Tahoma", 9.75, 700};
        break;
    }
    e.align = r.align;
    e.text = r.text;
    e.intervalMs = r.intervalMs;
    form.elements.push_back(std::move(e));
  }
}

}  // namespace zarn
