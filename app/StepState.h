#pragma once
#include <cstdint>

// The step being played: reset to zeros at each step start.
struct StepState {
    int32_t RightAnswer[2]; // the correct answer pair
    int32_t Answer[2];      // the pair the trainee chose
    int32_t Page;
    char Document[28];      // the step's document name, "-" for none
    int32_t StepPoints;     // points of the step after the points rule; halved after a wrong answer
    int32_t CostTotal;      // time cost of the actions played in the step
    int32_t DiagList;       // number of the diagnosis list
    int32_t Stake;          // the wager, 1 to 4, -1 when none
    char Scene[21];         // the step's scene, then the scene of the last action taken
    char Column[21];        // configuration column of the last action
    int32_t DataVersion[2];
    uint8_t RandomLevel;    // the level end picked the next level at random
};

// The step header line of a level catalogue, read into nine fields.
constexpr const char *kStepHeaderFormat = "K[%lX:%lX] BR%d:%d PT%d LDE%s NIV%d P%d:[%[^]]";
