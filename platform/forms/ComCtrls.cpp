/*
 * Keeps and paints a status bar that shows either a row of panels or a single text. The setters
 * change the stored state and ask for a repaint, and those that take text also report it through
 * NoteText. Paint then chooses the mode from simplePanel_ and the panel list.
 */
#include "platform/forms/ComCtrls.h"

#include "platform/Observer.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Theme.h"

TStatusBar::TStatusBar(TComponent *owner) : TWinControl(owner) {
    SetBounds(0, 0, 200, 19);
    SetColor(clBtnFace);
    SetAlign(alBottom);
}

TStatusPanel &TStatusBar::AddPanel() {
    panels_.emplace_back();
    Invalidate();
    // The reference points into a vector, so adding or deleting panels later can make it invalid.
    return panels_.back();
}

void TStatusBar::DeletePanel(int index) {
    if (index >= 0 && index < PanelCount())
        panels_.erase(panels_.begin() + index);
    Invalidate();
}

void TStatusBar::ClearPanels() {
    panels_.clear();
    Invalidate();
}

// The test driver's event log hears of every text the bar is given.
void TStatusBar::NoteText(const std::string &which, std::string_view text) const {
    TCustomForm *form = ParentForm();
    platform::NoteEvent("status " + (form ? form->Name + "." : std::string()) + Name + which + ": " +
                        std::string(text));
}

void TStatusBar::SetPanelText(int index, std::string_view text) {
    // An index without a panel is dropped before the log is written, so the log shows only text
    // that a panel took.
    if (index < 0 || index >= PanelCount())
        return;
    panels_[index].Text = text;
    NoteText("[" + std::to_string(index) + "]", text);
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool v) {
    simplePanel_ = v;
    Invalidate();
}

void TStatusBar::SetSimpleText(std::string_view text) {
    simpleText_ = text;
    NoteText("", text);
    Invalidate();
}

void TStatusBar::Paint(TCanvas &canvas) {
    TRect all = ClientRect();
    canvas.Brush.Style = bsClear;
    auto cell = [&](TRect r, const std::string &text, TAlignment align) {
        platform::theme::Frame3D(canvas, r, clBtnShadow, clBtnHighlight);
        TRect t{r.Left + 2, r.Top, r.Right - 2, r.Bottom};
        unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        flags |= align == taCenter ? DT_CENTER : align == taRightJustify ? DT_RIGHT : DT_LEFT;
        canvas.Brush.Style = bsClear;
        canvas.DrawText(text, t, flags);
    };
    TRect area{all.Left, all.Top + 2, all.Right, all.Bottom};
    // With no panels and simple mode off, the bar is one empty cell; simpleText_ stays hidden.
    if (simplePanel_ || panels_.empty()) {
        cell(area, simplePanel_ ? simpleText_ : std::string(), taLeftJustify);
        return;
    }
    int x = area.Left;
    for (size_t i = 0; i < panels_.size(); ++i) {
        const TStatusPanel &p = panels_[i];
        // The last panel ignores its Width and runs to the right edge; the others are cut off
        // there. In a bar 200 wide, two panels of Width 50 cover 0 to 50 and 52 to 200.
        int right = i + 1 == panels_.size() ? area.Right : std::min(area.Right, x + p.Width);
        if (right > x)
            cell({x, area.Top, right, area.Bottom}, p.Text, p.Alignment);
        x = right + 2;
        if (x >= area.Right)
            break;
    }
}

void TStatusBar::Describe(TControlDescription &out) const {
    TWinControl::Describe(out);
    if (simplePanel_)
        out.Add("simpletext", simpleText_);
    for (const TStatusPanel &p : panels_)
        out.items.push_back(p.Text);
}
