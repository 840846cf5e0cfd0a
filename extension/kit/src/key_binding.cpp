/*
 * Converts shortcuts to text and back, and binds a provider's shortcuts to the host. A shortcut is
 * a key code in the low byte combined with modifier flags. Parsing has no name table of its own:
 * it strips the modifiers and compares the rest with the text `ShortCutToText` gives for each key,
 * so both directions share the same names.
 */
#include "fennick/key_binding.h"

#include <exception>

#include "fennick/host/host.h"
#include "support/ascii.h"

namespace fennick::keybinding {

namespace {

constexpr size_t kMaxKeyNameLength = 256;
constexpr ShortCut kModifiers = kShift | kCtrl | kAlt;

std::string LayoutKeyName(uint8_t key) {
  host::Host *ide = host::IdeServices();
  host::Keyboard *keyboard = ide ? ide->keyboard() : nullptr;
  if (!keyboard)
    return {};
  std::string name = keyboard->key_name(key);
  if (name.size() > kMaxKeyNameLength)
    name.resize(kMaxKeyNameLength);
  return name;
}

// Fixed names come first, so they do not vary with the keyboard layout. Other keys are named by
// the host, and the result is empty when it has no keyboard service.
std::string KeyName(uint8_t key) {
  static constexpr const char *kNavigation[] = {"Space", "PgUp", "PgDn",  "End", "Home",
                                                "Left",  "Up",   "Right", "Down"};
  switch (key) {
  case 8: return "BkSp";
  case 9: return "Tab";
  case 13: return "Enter";
  case 27: return "Esc";
  case 45: return "Ins";
  case 46: return "Del";
  default: break;
  }
  if (key >= 32 && key <= 40)
    return kNavigation[key - 32];
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    return std::string(1, static_cast<char>(key));
  if (key >= 112 && key <= 135) {
    // The zeros end the string after one digit or two: key 112 gives `F1`, and key 123 gives n =
    // 12 and `F12`.
    char name[4] = {'F', 0, 0, 0};
    int n = key - 111;
    if (n < 10) {
      name[1] = static_cast<char>('0' + n);
    } else {
      name[1] = static_cast<char>('0' + n / 10);
      name[2] = static_cast<char>('0' + n % 10);
    }
    return name;
  }
  return LayoutKeyName(key);
}

// Removes `prefix` from the front of `text` when it is there, without regard to case.
bool Consume(std::string_view &text, std::string_view prefix) {
  if (!kestrine::ascii_istarts_with(text, prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

} // namespace

std::string ShortCutToText(ShortCut shortcut) {
  std::string text = KeyName(static_cast<uint8_t>(shortcut & 0xFF));
  if (text.empty())
    return text;
  // Each prefix is inserted at the front, so the last one added stands first: A with all three
  // modifiers reads `Alt+Shift+Ctrl+A`.
  if (shortcut & kCtrl)
    text.insert(0, "Ctrl+");
  if (shortcut & kShift)
    text.insert(0, "Shift+");
  if (shortcut & kAlt)
    text.insert(0, "Alt+");
  return text;
}

ShortCut TextToShortCut(std::string_view text) {
  ShortCut modifiers = 0;
  // Accepts the modifiers in any order, so text need not follow the order that `ShortCutToText`
  // writes.
  for (;;) {
    if (Consume(text, "Shift+"))
      modifiers |= kShift;
    else if (Consume(text, "^") || Consume(text, "Ctrl+"))
      modifiers |= kCtrl;
    else if (Consume(text, "Alt+"))
      modifiers |= kAlt;
    else
      break;
  }
  // Needed before the search: an empty rest would match the first key that has no name.
  if (text.empty())
    return 0;
  // `Ctrl+Del` leaves `Del`, which key 46 produces, so the result is `kCtrl | 46`. If two keys
  // share a name, the lower code wins. 0 means that no key matched.
  for (unsigned key = 8; key <= kLastKeyTried; ++key)
    if (kestrine::ascii_iequals(text, ShortCutToText(static_cast<ShortCut>(key))))
      return static_cast<ShortCut>(modifiers | key);
  return 0;
}

void THostKeyboardBinding::bind_keyboard(host::KeyBindingServices &services) {
  // The handlers capture this shared pointer and not `this`, so they stay usable after the binding
  // object is gone.
  std::shared_ptr<IKeyBindingProvider> provider = provider_;
  for (ShortCut shortcut : provider->GetShortCuts()) {
    try {
      services.add_key_binding(shortcut, [provider](ShortCut key) {
        try {
          return provider->HandleShortCut(key) ? host::KeyBindingResult::Handled
                                               : host::KeyBindingResult::Unhandled;
        } catch (...) {
          host::ReportException(std::current_exception());
          return host::KeyBindingResult::Handled; // the key was ours
        }
      });
    } catch (const std::exception &) {
      // The IDE refused this key (it may belong to another binding); the others still bind.
    }
  }
}

// A tried key with a modifier bit would get a prefix in its text and could not match the stripped
// name.
static_assert((kLastKeyTried & kModifiers) == 0, "the keys tried carry no modifier bits");

} // namespace fennick::keybinding
