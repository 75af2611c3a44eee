#pragma once
#include <string>
#include <string_view>

#include "platform/forms/Controls.h"

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line text field. Its text is code page bytes (see platform/graphics/Cp1252.h); it
// can turn typed letters into upper or lower case, hold at most MaxLength characters and echo
// a password character. The text is kept in a buffer of its own that is wiped when it is
// cleared, replaced or freed, so a password does not linger in memory.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent *owner);
    ~TEdit() override;
    const char *ClassName() const override { return "TEdit"; }

    const std::string &Text() const { return text_; }
    void SetText(std::string_view text);
    // Empties the text, wiping the bytes it held.
    void Clear() { SetText({}); }

    // 0: no limit. A new limit does not cut the text already there.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int v) { maxLength_ = v < 0 ? 0 : v; }
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase v);
    // 0: the text shows as it is.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char c);
    bool ReadOnly = false;

    // The caret: a position from 0 to the text's length.
    int SelStart() const { return caret_; }
    void SetSelStart(int v);

    TNotifyEvent OnChange;

    bool WantsChars() const override { return true; }
    bool WantsKey(uint16_t key) const override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    void KeyPress(char &key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

private:
    // The text as it shows (the password character in place of each byte).
    std::string Shown() const;
    char Cased(char c) const;
    void Insert(char c);
    void Changed();
    // Makes room for one more byte without leaving a copy of the text behind.
    void Reserve(size_t size);
    static void Wipe(std::string &s);
    int CaretX() const;

    std::string text_;
    int maxLength_ = 0;
    TEditCharCase charCase_ = ecNormal;
    char passwordChar_ = 0;
    int caret_ = 0;
    int scroll_ = 0; // pixels of the text scrolled out at the left
};
