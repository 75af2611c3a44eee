/*
 * Declares a status bar whose text comes from a list of panels or from one simple string, as a
 * flag decides. Both are stored side by side, so switching the mode loses neither. Text given
 * through the setters is logged, while edits made through the Panels() reference are not.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

struct TStatusPanel {
    std::string Text;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
};

// The status line at the foot of a form: panels side by side, or one simple text.
class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent *owner);
    const char *ClassName() const override { return "TStatusBar"; }

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // at() throws std::out_of_range for a bad index, whereas SetPanelText and DeletePanel ignore
    // one.
    TStatusPanel &Panels(int index) { return panels_.at(index); }
    const TStatusPanel &Panels(int index) const { return panels_.at(index); }
    TStatusPanel &AddPanel();
    void DeletePanel(int index);
    void ClearPanels();
    void SetPanelText(int index, std::string_view text);
    // Call after changing a panel in place.
    void PanelsChanged() { Invalidate(); }

    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool v);
    const std::string &SimpleText() const { return simpleText_; }
    void SetSimpleText(std::string_view text);
    bool SizeGrip = true;

    void Paint(TCanvas &canvas) override;
    void Describe(TControlDescription &out) const override;

private:
    void NoteText(const std::string &which, std::string_view text) const;
    std::vector<TStatusPanel> panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
};
