// The combo box as a drop-down list: CBS_SORT's order, CB_SELECTSTRING's search, and CBN_SELENDOK
// coming through the message loop when the user picks an entry.

#include "window/recorder.h"

namespace windowtest {
namespace {} // namespace
} // namespace windowtest
