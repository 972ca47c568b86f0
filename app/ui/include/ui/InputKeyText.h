#pragma once
// The value cell of the shortcut table: a text that captures one key combination once clicked and shows it with
// the modifier glyphs followed by the key's name.
#include <cstdint>
#include <optional>

#include <QLineEdit>

class InputKeyText;

class InputKeyTextDelegate {
public:
    virtual ~InputKeyTextDelegate() = default;
    virtual void delegateInputKeyTextMouseDown(InputKeyText* cell, std::int64_t rowIndex) = 0;
    virtual void delegateInputKeyTextResignResponder(InputKeyText* cell) = 0;
    // Optional: asked before a captured text is set; nullopt means "not implemented", so the text is set.
    virtual std::optional<bool> delegateInputKeyTextChange(const QString& text) { return std::nullopt; }
};

// The key table's code of a key press, from Qt's key and whether it came from the keypad; nullopt for a key the
// table cannot name.
std::optional<std::uint16_t> ShortcutKeyCode(int qtKey, bool keypad);

class InputKeyText : public QLineEdit {
    Q_OBJECT
public:
    explicit InputKeyText(QWidget* parent = nullptr);

    void setRestriction(bool restricted);
    bool restriction() const { return m_restriction; }
    void setRowIndex(std::int64_t row) { m_rowIndex = row; }
    std::int64_t rowIndex() const { return m_rowIndex; }
    void setInputKeyTextDelegate(InputKeyTextDelegate* delegate) { m_delegate = delegate; }
    bool isEditing() const { return m_isEditing; }

    void startEdit();
    void endEdit() { m_isEditing = false; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override {}
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void resign();

    bool m_isEditing = false;
    bool m_restriction = false;
    std::int64_t m_rowIndex = -1;
    InputKeyTextDelegate* m_delegate = nullptr;
};
