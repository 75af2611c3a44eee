/*
 * Shows text whose characters each carry their own font attributes, breaks it into lines and
 * scrolls by whole lines. text_ and formats_ run in parallel, one entry per byte, and SetText
 * resets both together. To format a part, set the selection start, then its length, then use
 * SelAttributes, which rewrites the entries in that range. Layout produces the lines for painting,
 * counting and scrolling; it runs afresh for each of these, so they cost a full measurement of the
 * text. topLine_ indexes those lines and thus depends on width, fonts and wrapping.
 */
#include "platform/forms/RichEdit.h"

#include <algorithm>

#include "platform/forms/Theme.h"

namespace platform {

// Turns stored attributes into a drawable font: a size of zero or less becomes 8, and only the low
// four style bits and the low 24 colour bits are used. Layout and Paint both build fonts here, so
// measured and drawn widths agree.
TFont FontOfAttributes(const TRichAttributes &a) {
    TFont f;
    f.SetName(a.Name);
    f.SetSize(a.Size > 0 ? a.Size : 8);
    f.SetStyle(a.Style & 0x0F);
    f.SetColor(static_cast<TColor>(a.Color & 0xFFFFFF));
    return f;
}

} // namespace platform

namespace {
constexpr int kScrollBarWidth = 16;
}

TRichEdit::TRichEdit(TComponent *owner) : TWinControl(owner), SelAttributes(*this) {
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    TabStop = true;
}

void TRichEdit::SetText(std::string_view text) {
    text_.assign(text);
    // New text starts wholly in the default Font; earlier formatting is dropped. Layout indexes
    // formats_ by text position, so the lengths must match.
    formats_.assign(text_.size(), Font);
    selStart_ = 0;
    selLength_ = 0;
    topLine_ = 0;
    // text_ is already set at this point, so a TextChanged caused by the new caption finds both
    // equal and does not call SetText again.
    if (Caption() != text_)
        TControl::SetCaption(text_);
    Invalidate();
}

void TRichEdit::TextChanged() {
    // The caption set through the control's own text goes into the model.
    if (Caption() != text_)
        SetText(Caption());
    Invalidate();
}

// Clamps to the text and drops the selection, which is why the length has to be set afterwards.
void TRichEdit::SetSelStart(int start) {
    selStart_ = start < 0 ? 0 : static_cast<size_t>(start);
    if (selStart_ > text_.size())
        selStart_ = text_.size();
    selLength_ = 0;
}

void TRichEdit::SetSelLength(int length) {
    // Cannot wrap below zero, since selStart_ never exceeds the text size. With 10 characters and
    // a start of 7, a requested length of 5 becomes 3.
    size_t rest = text_.size() - selStart_;
    selLength_ = length < 0 ? 0 : static_cast<size_t>(length);
    if (selLength_ > rest)
        selLength_ = rest;
}

// Positions at or past the end of the text answer with the default Font.
const TRichAttributes &TRichEdit::AttributesAt(size_t position) const {
    return position < formats_.size() ? formats_[position] : Font;
}

// Joins neighbours with equal attributes: two bold characters followed by a plain one give the
// runs 0+2 and 2+1. Empty text gives no runs.
std::vector<TRichEdit::Run> TRichEdit::Runs() const {
    std::vector<Run> runs;
    for (size_t i = 0; i < formats_.size(); ++i) {
        if (!runs.empty() && runs.back().Attributes == formats_[i])
            ++runs.back().Length;
        else
            runs.push_back(Run{i, 1, formats_[i]});
    }
    return runs;
}

// Applies change to each selected entry. With an empty selection nothing happens, and the default
// Font is left alone.
template <typename F>
void TRichEdit::ChangeSelection(F change) {
    for (size_t i = selStart_; i < selStart_ + selLength_ && i < formats_.size(); ++i)
        change(formats_[i]);
    if (selLength_ > 0)
        Invalidate();
}

void TRichEdit::TSelAttributes::SetColor(uint32_t color) {
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Color = color; });
}

void TRichEdit::TSelAttributes::SetStyle(uint8_t style) {
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Style = style & 0x0F; });
}

void TRichEdit::TSelAttributes::SetName(std::string_view name) {
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Name.assign(name); });
}

void TRichEdit::TSelAttributes::SetSize(int size) {
    owner_.ChangeSelection([&](TRichAttributes &a) { a.Size = size; });
}

// The control ---------------------------------------------------------------------------------

void TRichEdit::SetScrollBars(TScrollStyle v) {
    scrollBars_ = v;
    Invalidate();
}

void TRichEdit::SetBordered(bool v) {
    bordered_ = v;
    Invalidate();
}

// The border takes 3 pixels a side, or 1 without it, and a vertical bar takes 16 more on the
// right: a client width of 185 with both leaves 163. The width is kept from going negative in a
// very narrow control.
TRect TRichEdit::TextArea() const {
    TRect r = ClientRect();
    int inset = bordered_ ? 3 : 1;
    r = {r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset};
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        r.Right -= kScrollBarWidth;
    if (r.Right < r.Left)
        r.Right = r.Left;
    return r;
}

// Measures runs of equal attributes first, then walks the characters and closes a line at each
// newline or, with WordWrap, where the next character would not fit. Line ends are exclusive.
void TRichEdit::Layout(std::vector<Line> &lines) {
    lines.clear();
    int width = TextArea().Width();
    const size_t n = text_.size();
    platform::FontMetrics plain = platform::GetFontMetrics(platform::FontOfAttributes(Font));
    // Advance and metrics of each character in its own font.
    std::vector<int> adv(n, 0);
    std::vector<platform::FontMetrics> metrics(n);
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && formats_[j] == formats_[i])
            ++j;
        TFont f = platform::FontOfAttributes(formats_[i]);
        platform::MeasureAdvances(f, std::string_view(text_).substr(i, j - i), adv.data() + i);
        platform::FontMetrics m = platform::GetFontMetrics(f);
        for (size_t k = i; k < j; ++k)
            metrics[k] = m;
        i = j;
    }
    // A line is as tall as its tallest character; an empty one borrows the default font's metrics
    // so that it still takes up space.
    auto finish = [&](size_t start, size_t end) {
        Line line;
        line.start = start;
        line.end = end;
        for (size_t k = start; k < end; ++k) {
            line.ascent = std::max(line.ascent, metrics[k].ascent);
            line.height = std::max(line.height, metrics[k].height);
            line.width += adv[k];
        }
        if (line.height == 0) {
            line.ascent = plain.ascent;
            line.height = plain.height;
        }
        lines.push_back(line);
    };
    size_t start = 0;
    int x = 0;
    size_t lastSpace = std::string::npos;
    for (i = 0; i < n; ++i) {
        char c = text_[i];
        if (c == '\n') {
            // Leaves the carriage return of a CR LF pair out of the line, so it is neither
            // measured nor drawn.
            size_t end = (i > start && text_[i - 1] == '\r') ? i - 1 : i;
            finish(start, end);
            start = i + 1;
            x = 0;
            lastSpace = std::string::npos;
            continue;
        }
        if (c == ' ')
            lastSpace = i;
        // A space never causes a break and may hang over the edge. Requiring i > start puts at
        // least one character on each line, even when the area is narrower than a character.
        if (WordWrap && x + adv[i] > width && i > start && c != ' ') {
            // With a width of 50 and characters 10 wide, "aaa bbb" overflows at index 5; the space
            // at 3 ends the first line and the next starts at 4. The space belongs to neither
            // line.
            if (lastSpace != std::string::npos && lastSpace > start) {
                finish(start, lastSpace);
                start = lastSpace + 1;
            } else {
                // A word with no usable space before it is split in front of the character that
                // does not fit.
                finish(start, i);
                start = i;
            }
            x = 0;
            // Characters already passed now belong to the new line, so their widths are counted
            // again.
            for (size_t k = start; k < i; ++k)
                x += adv[k];
            lastSpace = std::string::npos;
        }
        x += adv[i];
    }
    // Closes the last line. Empty text therefore has one line, and text ending in a newline has an
    // empty one after it.
    finish(start, n);
}

int TRichEdit::LineCount() {
    std::vector<Line> lines;
    Layout(lines);
    return static_cast<int>(lines.size());
}

int TRichEdit::VisibleLines() {
    std::vector<Line> lines;
    Layout(lines);
    int room = TextArea().Height(), count = 0;
    for (size_t i = static_cast<size_t>(topLine_); i < lines.size() && room >= lines[i].height; ++i) {
        room -= lines[i].height;
        ++count;
    }
    // At least 1, so paging still moves when not even one whole line fits.
    return std::max(1, count);
}

// Accepts out-of-range lines and clamps them, which lets the key and mouse handlers add or
// subtract without checks.
void TRichEdit::SetTopLine(int line) {
    int last = std::max(0, LineCount() - 1);
    line = std::clamp(line, 0, last);
    if (line != topLine_) {
        topLine_ = line;
        Invalidate();
    }
}

void TRichEdit::Paint(TCanvas &canvas) {
    TRect r = ClientRect();
    if (bordered_)
        platform::theme::SunkenEdge(canvas, r);
    std::vector<Line> lines;
    Layout(lines);
    TRect area = TextArea();
    TPoint o = canvas.Origin();
    // RenderText draws straight to the target, so the text area is moved by the canvas origin
    // before it is cut with the target's clip.
    TRect clip = area.Offset(o.X, o.Y).Intersect(canvas.TargetClip());
    int y = area.Top;
    for (size_t li = static_cast<size_t>(std::min<int>(topLine_, static_cast<int>(lines.size()))); li < lines.size(); ++li) {
        const Line &line = lines[li];
        if (y >= area.Bottom)
            break;
        int x = area.Left;
        // The max keeps an overlong line at the left edge instead of starting it outside the area.
        if (Alignment == taCenter)
            x += std::max(0, (area.Width() - line.width) / 2);
        else if (Alignment == taRightJustify)
            x += std::max(0, area.Width() - line.width);
        size_t k = line.start;
        while (k < line.end) {
            size_t j = k;
            while (j < line.end && formats_[j] == formats_[k])
                ++j;
            TFont f = platform::FontOfAttributes(formats_[k]);
            platform::FontMetrics m = platform::GetFontMetrics(f);
            std::string_view piece = std::string_view(text_).substr(k, j - k);
            // Runs share a baseline: with a line ascent of 20, a run of ascent 12 is drawn 8
            // pixels lower. The returned advance places the next run.
            x += platform::RenderText(*canvas.Target(), clip, x + o.X, y + line.ascent - m.ascent + o.Y, f, piece,
                                      f.Color());
            k = j;
        }
        y += line.height;
    }
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) {
        TRect bar{area.Right, area.Top - 1, area.Right + kScrollBarWidth, area.Bottom + 1};
        platform::theme::ScrollBarFrame(canvas, bar);
        int total = static_cast<int>(lines.size());
        int track = bar.Height() - 2 * kScrollBarWidth;
        if (total > 1 && track > 8) {
            int thumbTop = bar.Top + kScrollBarWidth + track * topLine_ / total;
            int thumbH = std::max(8, track / total);
            TRect thumb = Bounds(bar.Left, std::min(thumbTop, bar.Bottom - kScrollBarWidth - thumbH), kScrollBarWidth, thumbH);
            platform::theme::ButtonFace(canvas, thumb, false, false);
        }
    }
}

void TRichEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && (scrollBars_ == ssVertical || scrollBars_ == ssBoth)) {
        TRect area = TextArea();
        if (x >= area.Right) {
            // The ends of the bar scroll by one line; between them, a click in the upper half
            // pages up and one in the lower half pages down. Clicks here do not reach the base
            // class.
            if (y < area.Top - 1 + kScrollBarWidth)
                SetTopLine(topLine_ - 1);
            else if (y >= area.Bottom + 1 - kScrollBarWidth)
                SetTopLine(topLine_ + 1);
            else
                SetTopLine(y < area.Top + area.Height() / 2 ? topLine_ - VisibleLines() : topLine_ + VisibleLines());
            return;
        }
    }
    TWinControl::MouseDown(button, shift, x, y);
}

bool TRichEdit::WantsKey(uint16_t key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME ||
           key == VK_END;
}

void TRichEdit::KeyDown(uint16_t &key, TShiftState shift) {
    // The base class gets key by reference first, so the switch acts on whatever value it leaves.
    TWinControl::KeyDown(key, shift);
    switch (key) {
    case VK_UP:
        SetTopLine(topLine_ - 1);
        break;
    case VK_DOWN:
        SetTopLine(topLine_ + 1);
        break;
    case VK_PRIOR:
        SetTopLine(topLine_ - VisibleLines());
        break;
    case VK_NEXT:
        SetTopLine(topLine_ + VisibleLines());
        break;
    case VK_HOME:
        SetTopLine(0);
        break;
    case VK_END:
        SetTopLine(LineCount() - 1);
        break;
    default:
        break;
    }
}

void TRichEdit::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    out.Add("text", text_);
    if (topLine_)
        out.Add("topline", std::to_string(topLine_));
    for (const Run &run : Runs()) {
        char buf[64];
        // Each run becomes one item, such as "0+5 0000FF s1 Arial 10": start, length, hex colour,
        // style bits, font name and size.
        std::snprintf(buf, sizeof buf, "%zu+%zu %06X s%u ", run.Start, run.Length, run.Attributes.Color,
                      run.Attributes.Style);
        out.items.push_back(buf + run.Attributes.Name + " " + std::to_string(run.Attributes.Size));
    }
}
