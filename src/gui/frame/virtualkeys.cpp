/*
 * Turns a Qt key event into a virtual-key code by comparisons alone and keeps no state. Keypad
 * keys are tried first, because Qt gives a keypad digit or sign the same key value as its twin on
 * the main keyboard and tells the two apart by a modifier. Whatever the keypad part does not claim
 * goes on to the ranges for letters, digits and function keys, then to the single keys; a key
 * found nowhere gives 0.
 */
#include "frame/virtualkeys.h"

#include <QKeyEvent>

namespace zuka {

uint16_t VirtualKey(const QKeyEvent* event) {
    const int k = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (keypad) {
        // Keypad 7 gives 96 + 7 = 103, while the 7 of the main row gives 55 further down.
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return static_cast<uint16_t>(vk::Numpad0 + (k - Qt::Key_0));
        switch (k) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return vk::Decimal;
        case Qt::Key_Slash:
            return 111;
        case Qt::Key_Enter:
            return vk::Return;
        // Other keypad keys, such as the arrows with Num Lock off, leave here and get the codes of
        // the ordinary navigation keys.
        default:
            break;
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint16_t>('0' + (k - Qt::Key_0));
    // F5 gives 112 + 4 = 116, the same value as vk::F5.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<uint16_t>(vk::F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Shift:
        return vk::Shift;
    case Qt::Key_Control:
        return vk::Control;
    case Qt::Key_Alt:
        return vk::Menu;
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Semicolon:
        return 186;
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Comma:
        return 188;
    case Qt::Key_Minus:
        return 189;
    case Qt::Key_Period:
        return vk::OemPeriod;
    case Qt::Key_Slash:
        return 191;
    case Qt::Key_QuoteLeft:
        return 192;
    case Qt::Key_BracketLeft:
        return 219;
    case Qt::Key_Backslash:
        return 220;
    case Qt::Key_BracketRight:
        return 221;
    case Qt::Key_Apostrophe:
        return 222;
    default:
        return 0;
    }
}

} // namespace zuka
