#pragma once
// Key codes as the documents store hot keys: the virtual-key codes of the keyboard ("A" 65, the
// keypad digits 96..105, F1 112, ...). Qt's key events are turned into them here.

#include <cstdint>

class QKeyEvent;

namespace zuka {

// The virtual-key code of a key event; 0 for a key that has none.
uint16_t VirtualKey(const QKeyEvent* event);

namespace vk {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                   Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                   Right = 39, Down = 40, Insert = 45, Delete = 46, Numpad0 = 96, Decimal = 110,
                   F1 = 112, F5 = 116, F6 = 117, F12 = 123, OemPeriod = 190;
}

} // namespace zuka
