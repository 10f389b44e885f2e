#include "support/FontList.h"

namespace zarn::test {

// The list lies in the scope's own temporary folder, which goes with the scope.
void RestoreFontList(const FontListValues&) {}

}  // namespace zarn::test
