#include "fennick/qt_keys.h"

#include "fennick/key_binding.h"

namespace fennick::keybinding {

namespace {

constexpr int kQtSpecial = 0x01000000; // Qt's keys that are no character start here
constexpr int kQtF1 = 0x01000030, kQtF24 = 0x01000047;

struct KeyPair {
  int qt;
  uint8_t vk;
};

// Qt's keys above kQtSpecial that have a virtual key (F1 to F24 are computed).
constexpr KeyPair kSpecialKeys[] = {
    {0x01000000, 27},   // Escape
    {0x01000001, 9},    // Tab
    {0x01000002, 9},    // Backtab: Shift+Tab
    {0x01000003, 8},    // Backspace
    {0x01000004, 13},   // Return
    {0x01000005, 13},   // Enter
    {0x01000006, 45},   // Insert
    {0x01000007, 46},   // Delete
    {0x01000008, 0x13}, // Pause
    {0x01000009, 0x2C}, // Print
    {0x0100000B, 0x0C}, // Clear
    {0x01000010, 36},   // Home
    {0x01000011, 35},   // End
    {0x01000012, 37},   // Left
    {0x01000013, 38},   // Up
    {0x01000014, 39},   // Right
    {0x01000015, 40},   // Down
    {0x01000016, 33},   // PageUp
    {0x01000017, 34},   // PageDown
    {0x01000055, 0x5D}, // Menu: Apps
};

// Characters of a US layout and the key that types them (shifted or not).
constexpr KeyPair kCharacterKeys[] = {
    {';', 0xBA}, {':', 0xBA}, {'=', 0xBB},  {'+', 0xBB}, {',', 0xBC}, {'<', 0xBC}, {'-', 0xBD},
    {'_', 0xBD}, {'.', 0xBE}, {'>', 0xBE},  {'/', 0xBF}, {'?', 0xBF}, {'`', 0xC0}, {'~', 0xC0},
    {'[', 0xDB}, {'{', 0xDB}, {'\\', 0xDC}, {'|', 0xDC}, {']', 0xDD}, {'}', 0xDD}, {'\'', 0xDE},
    {'"', 0xDE}, {'!', '1'},  {'@', '2'},   {'#', '3'},  {'$', '4'},  {'%', '5'},  {'^', '6'},
    {'&', '7'},  {'*', '8'},  {'(', '9'},   {')', '0'},
};

// The keypad's characters: the numeric keys and the operators.
constexpr KeyPair kKeypadKeys[] = {
    {'*', 0x6A}, {'+', 0x6B}, {'-', 0x6D}, {'.', 0x6E}, {',', 0x6E}, {'/', 0x6F},
};

uint8_t Find(const KeyPair *begin, const KeyPair *end, int qt_key) {
  for (const KeyPair *p = begin; p != end; ++p)
    if (p->qt == qt_key)
      return p->vk;
  return 0;
}

} // namespace

uint8_t VirtualKeyOfQtKey(int qt_key, bool keypad) {
  if (qt_key >= kQtSpecial) {
    if (qt_key >= kQtF1 && qt_key <= kQtF24)
      return static_cast<uint8_t>(112 + (qt_key - kQtF1));
    return Find(std::begin(kSpecialKeys), std::end(kSpecialKeys), qt_key);
  }
  if (keypad) {
    if (qt_key >= '0' && qt_key <= '9')
      return static_cast<uint8_t>(0x60 + (qt_key - '0'));
    if (uint8_t vk = Find(std::begin(kKeypadKeys), std::end(kKeypadKeys), qt_key))
      return vk;
  }
  if (qt_key == ' ' || (qt_key >= '0' && qt_key <= '9') || (qt_key >= 'A' && qt_key <= 'Z'))
    return static_cast<uint8_t>(qt_key);
  if (qt_key >= 'a' && qt_key <= 'z')
    return static_cast<uint8_t>(qt_key - 'a' + 'A');
  return Find(std::begin(kCharacterKeys), std::end(kCharacterKeys), qt_key);
}

host::ShortCut ShortCutOfQtKey(int qt_key, uint32_t qt_modifiers) {
  uint8_t vk = VirtualKeyOfQtKey(qt_key, (qt_modifiers & kQtKeypadModifier) != 0);
  if (vk == 0)
    return 0;
  host::ShortCut shortcut = vk;
  if (qt_modifiers & kQtShiftModifier)
    shortcut |= kShift;
  if (qt_modifiers & kQtControlModifier)
    shortcut |= kCtrl;
  if (qt_modifiers & kQtAltModifier)
    shortcut |= kAlt;
  return shortcut;
}

} // namespace fennick::keybinding
