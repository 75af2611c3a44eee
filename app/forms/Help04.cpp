/*
 * Builds the label-only help page from its own layout and message list, leaving the work of
 * filling and showing to the base class.
 */
#include "app/forms/Help04.h"

#include <iterator>

#include "app/forms/HelpLayouts.h"

THlp04 *Hlp04 = nullptr;

namespace {

// Which labels and rich edits each message of HELP04 fills.
const std::vector<THelpPage::Target> kTexts = {
    {1, 26}, {1, 27}, {1, 28}, {1, 29}, {1, 30}, {1, 31}, {1, 32}, {1, 33},
    {2, 18}, {2, 19}, {2, 20}, {2, 21}, {2, 22}, {2, 23}, {2, 24}, {2, 25},
    {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 7}, {7, 6}, {8, 34}, {9, 15}, {10, 9},
    {11, 12}, {12, 5}, {13, 8}, {14, 10}, {15, 13}, {16, 11}, {17, 17}, {18, 14}, {19, 16},
};

} // namespace

THlp04::THlp04(TComponent *owner) : THelpPage(owner, "Hlp04", 4, kHelp04Layout, std::size(kHelp04Layout), kTexts) {
    SetBorderStyle(bsSizeable);
    // Sets the outer size, frame included, and keeps the current corner.
    SetBounds(Left(), Top(), 643, 385);
}
