// The windows are data, and this is the toolkit's data type: a form is a table of elements
// (labels, filled rectangles, outlines, timers) with twips geometry, colours, fonts, alignment,
// texts and visibility. The windows of ui/ change the model; a toolkit backend
// (platform/toolkit.h) creates the window and paints it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zarn {

// A colour: RGB as 0xRRGGBB, or one of the system's colours by its index.
struct FormColor {
  std::uint32_t rgb = 0;
  int systemIndex = -1;

  bool operator==(const FormColor& o) const { return rgb == o.rgb && systemIndex == o.systemIndex; }
  bool operator!=(const FormColor& o) const { return !(*this == o); }
};

constexpr FormColor RgbColor(std::uint32_t rgb) { return FormColor{rgb, -1}; }
constexpr FormColor SystemColor(int index) { return FormColor{0, index}; }

// The system colour indexes the forms use (the Win32 COLOR_* numbers).
constexpr int kSysColorDesktop = 1;
constexpr int kSysColorButtonFace = 15;
constexpr int kSysColorButtonText = 18;

// A label's text colour when the form names none: the toolkit's ordinary label colour.
constexpr FormColor kStandardTextColor = SystemColor(kSysColorButtonText);

// An empty face means the toolkit's standard font (small, regular weight).
struct FormFont {
  std::string face;
  double points = 0;
  int weight = 400;

  bool IsStandard() const { return face.empty(); }
};

enum class ElementKind { Label, FilledRect, OutlineRect, Timer };
enum class TextAlign { Left, Center };

struct FormElement {
  std::string name;
  ElementKind kind = ElementKind::Label;
  // Twips, relative to the form's top left corner.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool visible = true;

  // Rectangles: fill and one-pixel border, each optional.
  bool filled = false;
  FormColor fillColor;
  bool bordered = false;
  FormColor borderColor;

  // Labels: always transparent, drawn from the top of the box, wrapped at word boundaries.
  std::string text;
  FormColor textColor = kStandardTextColor;
  FormFont font;
  TextAlign align = TextAlign::Left;

  // Timers: run from the moment the window is created.
  std::uint32_t intervalMs = 0;
  std::function<void()> onTimer;
};

struct Form {
  std::string name;
  std::int32_t width = 0;  // twips
  std::int32_t height = 0;
  FormColor backColor = SystemColor(kSysColorButtonFace);
  // From the back to the front of the drawing order.
  std::vector<FormElement> elements;

  // The element of that name; the form tables name every element they use, so a missing name
  // is a programming error and answers a detached dummy rather than crashing.
  FormElement& Element(const std::string& elementName);
  const FormElement* Find(const std::string& elementName) const;
};

// Twips to pixels at dpi dots per inch, to the nearest pixel (15 twips a pixel at 96 DPI).
int TwipsToPixels(std::int32_t twips, int dpi);
// A font's size in points to its em height in pixels at dpi.
int PointsToPixels(double points, int dpi);

}  // namespace zarn
