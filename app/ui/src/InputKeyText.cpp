/*
 * Turns key presses in a line edit into the text of a shortcut. A mouse press opens the cell for
 * capture; after that keyPressEvent maps the Qt key to a key code, asks CaptureShortcutKey what to
 * do with it and shows the result through setText, since the event is not passed on to QLineEdit.
 * The delegate hears when a cell is pressed, may refuse a new text, and hears again when focus is
 * lost. Letter and function key codes are read from the key table by position, so both depend on
 * its row order.
 */
#include "ui/InputKeyText.h"

#include <QKeyEvent>

#include "platform/DebugLog.h"
#include "ui/KeyTable.h"

std::optional<std::uint16_t> ShortcutKeyCode(int key, bool keypad)
{
    // Keypad keys come first because the same Qt key has another code on the main keyboard: Key_1
    // is 0x53 here and 0x12 below. A keypad key without an entry here falls through to the general
    // mapping.
    if (keypad) {
        switch (key) {
        case Qt::Key_Equal: return 0x51;
        case Qt::Key_Slash: return 0x4B;
        case Qt::Key_Asterisk: return 0x43;
        case Qt::Key_Minus: return 0x4E;
        case Qt::Key_Plus: return 0x45;
        case Qt::Key_Enter: return 0x4C;
        case Qt::Key_Period:
        case Qt::Key_Comma:
        case Qt::Key_Delete: return 0x41;
        case Qt::Key_Clear: return 0x47;
        default: break;
        }
        // The codes skip 0x5A between 7 and 8, so they are listed and not computed.
        static constexpr std::uint16_t digits[] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return digits[key - Qt::Key_0];
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return KeyTableRows()[static_cast<std::size_t>(key - Qt::Key_A)].code;
    static constexpr std::uint16_t digits[] = {0x1D, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return digits[key - Qt::Key_0];
    // Rows 46 to 64 hold F1 to F19, after 26 letters, 10 digits and 10 punctuation keys. F5 reads
    // row 50, which is 0x60.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F19)
        return KeyTableRows()[46 + static_cast<std::size_t>(key - Qt::Key_F1)].code;
    switch (key) {
    // Shifted symbols of the digit and punctuation keys (a US layout) name the key they are on.
    case Qt::Key_ParenRight: return 0x1D;
    case Qt::Key_Exclam: return 0x12;
    case Qt::Key_At: return 0x13;
    case Qt::Key_NumberSign: return 0x14;
    case Qt::Key_Dollar: return 0x15;
    case Qt::Key_Percent: return 0x17;
    case Qt::Key_AsciiCircum: return 0x16;
    case Qt::Key_Ampersand: return 0x1A;
    case Qt::Key_Asterisk: return 0x1C;
    case Qt::Key_ParenLeft: return 0x19;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0x1B;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 0x18;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0x21;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0x1E;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0x2A;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0x29;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0x27;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0x2B;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0x2F;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0x2C;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x30;
    case Qt::Key_CapsLock: return 0x39;
    case Qt::Key_Space: return 0x31;
    case Qt::Key_Return: return 0x24;
    case Qt::Key_Enter: return 0x4C;
    case Qt::Key_Shift: return 0x38;
    case Qt::Key_Alt: return 0x3A;
    case Qt::Key_Control: return 0x3B;
    case Qt::Key_Meta: return 0x37;
    case Qt::Key_Backspace: return 0x33;
    case Qt::Key_Escape: return 0x35;
    case Qt::Key_Left: return 0x7B;
    case Qt::Key_Right: return 0x7C;
    case Qt::Key_Up: return 0x7E;
    case Qt::Key_Down: return 0x7D;
    case Qt::Key_Delete: return 0x75;
    case Qt::Key_Home: return 0x73;
    case Qt::Key_End: return 0x77;
    case Qt::Key_PageUp: return 0x74;
    case Qt::Key_PageDown: return 0x79;
    case Qt::Key_Clear: return 0x47;
    default: return std::nullopt;
    }
}

InputKeyText::InputKeyText(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setRestriction(false);
}

void InputKeyText::setRestriction(bool restricted)
{
    m_restriction = restricted;
    // The border and inset of the cell, and the system's grey behind a cell that cannot be edited.
    const QString background = restricted ? QStringLiteral(" background-color: rgb(160, 160, 164);") : QString();
    setStyleSheet(
        QStringLiteral("InputKeyText { border: 1px solid rgb(128, 128, 128); padding: 3px;%1 }").arg(background));
}

void InputKeyText::startEdit()
{
    setFocus(Qt::MouseFocusReason);
    m_isEditing = true;
    selectAll();
}

void InputKeyText::mousePressEvent(QMouseEvent*)
{
    if (m_restriction)
        return;
    setReadOnly(false);
    update();
    // startEdit takes the focus before the delegate is told. A cell that loses it resigns first,
    // and its resetting of the current row cannot overwrite the row reported below.
    startEdit();
    if (m_delegate)
        m_delegate->delegateInputKeyTextMouseDown(this, m_rowIndex);
}

void InputKeyText::keyPressEvent(QKeyEvent* event)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const std::optional<std::uint16_t> code = ShortcutKeyCode(event->key(), keypad);
    debugmsg("keyCode=%d", code ? static_cast<int>(*code) : -1);
    // A key without a code leaves the text as it is and ends nothing; capture goes on.
    if (!code)
        return;
    const Qt::KeyboardModifiers held = event->modifiers();
    KeyModifiers modifiers{held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier),
                           held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::MetaModifier)};
    const KeyCaptureResult result = CaptureShortcutKey(m_isEditing, *code, modifiers);
    switch (result.action) {
    case KeyCaptureResult::Ignore: return;
    case KeyCaptureResult::EndCapture:
        setReadOnly(true);
        update();
        endEdit();
        // Losing the focus leads through focusOutEvent to resign, which is how the delegate learns
        // of the end.
        clearFocus();
        return;
    case KeyCaptureResult::Clear: setText(QString()); return;
    case KeyCaptureResult::SetText: {
        const QString text = QString::fromStdString(result.text);
        // No delegate and no answer both count as consent; only an explicit false keeps the old
        // text.
        std::optional<bool> allowed = m_delegate ? m_delegate->delegateInputKeyTextChange(text) : std::nullopt;
        if (allowed.value_or(true))
            setText(text);
        return;
    }
    }
}

void InputKeyText::focusOutEvent(QFocusEvent* event)
{
    // The base class finishes its own focus handling before the cell goes back to read-only and
    // the delegate is told.
    QLineEdit::focusOutEvent(event);
    resign();
}

void InputKeyText::resign()
{
    setReadOnly(true);
    update();
    endEdit();
    if (m_delegate)
        m_delegate->delegateInputKeyTextResignResponder(this);
}
