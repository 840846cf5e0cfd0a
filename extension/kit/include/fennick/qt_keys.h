// Keys as Qt reports them, turned into the shortcuts the settings file keeps: the low
// byte is the Windows virtual-key code, so a file moves between the platforms.
//
//   ShortCutOfQtKey(0x44 /*Qt::Key_D*/, 0x06000000 /*Shift|Ctrl*/)   -> kShift | kCtrl | 'D'
//   ShortCutOfQtKey(0x2d /*Qt::Key_Minus*/, 0x20000000 /*Keypad*/)    -> 0x6D (VK_SUBTRACT)
//   ShortCutOfQtKey(0x01000020 /*Qt::Key_Shift*/, 0x02000000)         -> 0 (a modifier alone)
//
// The numbers are Qt's `Qt::Key` and `Qt::KeyboardModifier` values, so this needs no Qt.
// Punctuation maps to the key that carries it on a US layout.
#pragma once

#include <cstdint>

#include "fennick/host/ui.h"

namespace fennick::keybinding {

/// Qt's modifier bits this reads; others (Meta) are ignored.
inline constexpr uint32_t kQtShiftModifier = 0x02000000;
inline constexpr uint32_t kQtControlModifier = 0x04000000;
inline constexpr uint32_t kQtAltModifier = 0x08000000;
inline constexpr uint32_t kQtKeypadModifier = 0x20000000;

/// The virtual-key code of a Qt key; 0 for a key without one (a modifier key, F25 and up,
/// a character no key of a US layout types).
uint8_t VirtualKeyOfQtKey(int qt_key, bool keypad);

/// The shortcut of a key press: its virtual key with Shift, Ctrl and Alt; 0 when the key
/// has no virtual-key code.
host::ShortCut ShortCutOfQtKey(int qt_key, uint32_t qt_modifiers);

} // namespace fennick::keybinding
