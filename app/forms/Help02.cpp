/*
 * Builds one help page by handing the shared base class a layout table and a list that sends one
 * message to several controls where wanted.
 */
#include "app/forms/Help02.h"

#include <iterator>

#include "app/forms/HelpLayouts.h"

THlp02 *Hlp02 = nullptr;

namespace {

// Which labels and rich edits each message of HELP02 fills.
const std::vector<THelpPage::Target> kTexts = {
    {1, 26}, {1, 27}, {1, 28}, {1, 29}, {1, 30}, {1, 31}, {1, 32}, {1, 33},
    {2, 18}, {2, 19}, {2, 20}, {2, 21}, {2, 22}, {2, 23}, {2, 24}, {2, 25},
    {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 7}, {7, 6}, {8, 9},
    {9, kHelpRichEdit1}, {10, kHelpRichEdit2},
    {11, 5}, {12, 8}, {13, 10}, {14, 12}, {15, 15}, {16, 11}, {17, 14}, {18, 16}, {19, 13}, {20, 17},
};

} // namespace

THlp02::THlp02(TComponent *owner) : THelpPage(owner, "Hlp02", 2, kHelp02Layout, std::size(kHelp02Layout), kTexts) {
    SetBorderStyle(bsDialog);
    // The layout's coordinates are for a client area of this size.
    SetClientSize(604, 376);
}
