#include "platform/form.h"

#include <cmath>

namespace zarn {

FormElement& Form::Element(const std::string& elementName) {
  for (FormElement& e : elements) {
    if (e.name == elementName) return e;
  }
  static FormElement detached;
  detached = FormElement{};
  return detached;
}

const FormElement* Form::Find(const std::string& elementName) const {
  for (const FormElement& e : elements) {
    if (e.name == elementName) return &e;
  }
  return nullptr;
}

int TwipsToPixels(std::int32_t twips, int dpi) {
  const long long scaled = static_cast<long long>(twips) * dpi;
  // Round half away from zero, so that 7455 twips give 497 pixels at 96 DPI.
  const long long half = 720;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / 1440 : -((-scaled + half) / 1440));
}

int PointsToPixels(double points, int dpi) {
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

}  // namespace zarn
