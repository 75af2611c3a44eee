#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/Controls.h"

// Character format of a rich edit: colour ($00BBGGRR), style bits, font name and size.
struct TRichAttributes {
    uint32_t Color = 0;
    uint8_t Style = 0;
    std::string Name = "MS Sans Serif";
    int Size = 8;

    bool operator==(const TRichAttributes &) const = default;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A rich edit control: its text model (the text, one format per character, a selection and
// the selection's attributes; positions count the characters of the text from 0), drawn with
// each character's font, wrapped at blanks, in a sunken frame, with a vertical scroll bar
// when asked for.
class TRichEdit : public TWinControl {
public:
    static constexpr uint8_t fsBold = 1;
    static constexpr uint8_t fsItalic = 2;
    static constexpr uint8_t fsUnderline = 4;
    static constexpr uint8_t fsStrikeOut = 8;

    // Reads the format of the selection's first character; writes change every selected
    // character (nothing while the selection is empty).
    class TSelAttributes {
    public:
        explicit TSelAttributes(TRichEdit &owner) : owner_(owner) {}
        uint32_t Color() const { return owner_.SelectionFormat().Color; }
        uint8_t Style() const { return owner_.SelectionFormat().Style; }
        const std::string &Name() const { return owner_.SelectionFormat().Name; }
        int Size() const { return owner_.SelectionFormat().Size; }
        void SetColor(uint32_t color);
        void SetStyle(uint8_t style);
        void SetName(std::string_view name);
        void SetSize(int size);

    private:
        TRichEdit &owner_;
    };

    struct Run {
        size_t Start;
        size_t Length;
        TRichAttributes Attributes;
    };

    explicit TRichEdit(TComponent *owner = nullptr);
    const char *ClassName() const override { return "TRichEdit"; }

    // The whole text; every character takes the control's Font; the selection becomes empty at 0.
    const std::string &Text() const { return text_; }
    void SetText(std::string_view text);

    // SetSelStart clamps to the text and empties the selection; SetSelLength clamps to the rest.
    int SelStart() const { return static_cast<int>(selStart_); }
    void SetSelStart(int start);
    int SelLength() const { return static_cast<int>(selLength_); }
    void SetSelLength(int length);

    // Format of one character (the control's Font beyond the text).
    const TRichAttributes &AttributesAt(size_t position) const;
    // The text as maximal runs of equal format, in order.
    std::vector<Run> Runs() const;

    TSelAttributes SelAttributes;
    TRichAttributes Font; // the control's own font (the format of new text)

    // The control.
    bool ReadOnly = false;
    bool WordWrap = true;
    // Where each line stands between the edges.
    TAlignment Alignment = taLeftJustify;
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle v);
    bool Bordered() const { return bordered_; }
    void SetBordered(bool v);
    // The first line shown; scrolling keeps it within the text.
    int TopLine() const { return topLine_; }
    void SetTopLine(int line);
    // Lines of the text as laid out in the control's width.
    int LineCount();
    int VisibleLines();

    void Paint(TCanvas &canvas) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(uint16_t &key, TShiftState shift) override;
    bool WantsKey(uint16_t key) const override;
    void Describe(TControlDescription &out) const override;

protected:
    void TextChanged() override;

private:
    struct Line {
        size_t start = 0, end = 0; // characters [start, end) drawn on the line
        int height = 0, ascent = 0;
        int width = 0; // of the characters drawn
    };
    const TRichAttributes &SelectionFormat() const { return AttributesAt(selStart_); }
    template <typename F>
    void ChangeSelection(F change);
    void Layout(std::vector<Line> &lines);
    TRect TextArea() const;

    std::string text_;
    std::vector<TRichAttributes> formats_;
    size_t selStart_ = 0;
    size_t selLength_ = 0;
    TScrollStyle scrollBars_ = ssNone;
    bool bordered_ = true;
    int topLine_ = 0;
};

namespace platform {
// The form library font of a rich edit format.
TFont FontOfAttributes(const TRichAttributes &attributes);
} // namespace platform
