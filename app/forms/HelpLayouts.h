#pragma once
#include <cstddef>

// Where the texts of the two help picture pages stand, in client coordinates: labels by number
// (1 up) and the rich edits. The pages lay their controls out by these tables, and the
// pictures drawn for them put their boxes under the same places.
struct HelpPlace {
    int control; // a label's number, or kHelpRichEdit1 / kHelpRichEdit2
    int left, top, width, height;
};
constexpr int kHelpRichEdit1 = -1, kHelpRichEdit2 = -2;

// The page of the lists other than 1 and 2 (client 604 by 376): two columns of four questions;
// under each question the label of one answer, beside it the label of the other leading to its
// conclusion; the two notes at the foot.
inline constexpr HelpPlace kHelp02Layout[] = {
    {1, 8, 4, 588, 24},
    {2, 8, 34, 150, 40},     {3, 8, 96, 150, 40},     {4, 8, 158, 150, 40},    {5, 8, 220, 150, 40},
    {8, 308, 34, 150, 40},   {9, 308, 96, 150, 40},   {10, 308, 158, 150, 40}, {11, 308, 220, 150, 40},
    {6, 190, 34, 110, 40},   {7, 190, 96, 110, 40},   {12, 190, 158, 110, 40}, {13, 190, 220, 110, 40},
    {14, 490, 34, 106, 40},  {15, 490, 96, 106, 40},  {16, 490, 158, 106, 40}, {17, 490, 220, 106, 40},
    {18, 158, 46, 32, 16},   {19, 158, 108, 32, 16},  {20, 158, 170, 32, 16},  {21, 158, 232, 32, 16},
    {22, 458, 46, 32, 16},   {23, 458, 108, 32, 16},  {24, 458, 170, 32, 16},  {25, 458, 232, 32, 16},
    {26, 63, 76, 40, 18},    {27, 63, 138, 40, 18},   {28, 63, 200, 40, 18},   {29, 63, 262, 40, 18},
    {30, 363, 76, 40, 18},   {31, 363, 138, 40, 18},  {32, 363, 200, 40, 18},  {33, 363, 262, 40, 18},
    {kHelpRichEdit1, 10, 286, 288, 80},
    {kHelpRichEdit2, 310, 286, 284, 80},
};

// The page of lists 1 and 2 (window 643 by 385, client 635 by 358): as the other, a little
// wider, with one note across the foot.
inline constexpr HelpPlace kHelp04Layout[] = {
    {1, 8, 4, 619, 22},
    {2, 8, 32, 158, 40}, {3, 8, 90, 158, 40}, {4, 8, 148, 158, 40}, {5, 8, 206, 158, 40},
    {8, 322, 32, 158, 40}, {9, 322, 90, 158, 40}, {10, 322, 148, 158, 40}, {11, 322, 206, 158, 40},
    {6, 198, 32, 112, 40}, {7, 198, 90, 112, 40}, {12, 198, 148, 112, 40}, {13, 198, 206, 112, 40},
    {14, 512, 32, 115, 40}, {15, 512, 90, 115, 40}, {16, 512, 148, 115, 40}, {17, 512, 206, 115, 40},
    {18, 166, 44, 32, 16}, {19, 166, 102, 32, 16}, {20, 166, 160, 32, 16}, {21, 166, 218, 32, 16},
    {22, 480, 44, 32, 16}, {23, 480, 102, 32, 16}, {24, 480, 160, 32, 16}, {25, 480, 218, 32, 16},
    {26, 67, 73, 40, 16}, {27, 67, 131, 40, 16}, {28, 67, 189, 40, 16}, {29, 67, 247, 40, 16},
    {30, 381, 73, 40, 16}, {31, 381, 131, 40, 16}, {32, 381, 189, 40, 16}, {33, 381, 247, 40, 16},
    {34, 8, 264, 619, 86},
};
