#pragma once
// Courses for whole trainings: the common texts of the training flow, a level of steps whose
// scenes end at once, and helpers that read the progress files back.
#include <map>
#include <string>
#include <vector>

#include "app/Records.h"

namespace apptest {

// A level catalogue source (key and check of the common catalogue) with one step per header;
// step s asks "Question s".
std::string LevelSource(const std::vector<std::string> &headers);
// A header of the accepted data version with that scene and points.
std::string StepHeader(int right, int points = 1000, const std::string &scene = "none-");

// The overlay of a training course: the basic course's common catalogue with the texts of the
// training flow, level 1 of `steps` steps (or the given level source), the trainees' listing,
// the program's INI with extra lines.
std::map<std::string, std::string> TrainingOverlay(const std::string &tables, int steps = 3,
                                                   const std::string &iniExtra = "",
                                                   const std::string &level = "");

// The trainees of the training courses, group 1 "Morning group":
//   1 ANNA  new;  2 BERT  in progress after step 2 of 3;  3 CARL  finished.
extern const char *const kTrainees;

// The folder of the course's tables and progress files, relative to the course.
constexpr const char *kTableFolder = "DATA/DEMO/EN";

// A record of the course's USERS table read with the record engine (the program closed).
UserRecord ReadUser(const std::string &course, int group, int user);

// A score file image: 2 steps per level, 2 level states, then six arrays of n values.
std::string ScoreImage(const std::vector<int32_t> &values);
// The values of a score file as int32s.
std::vector<int32_t> ScoreValues(const std::string &bytes);

} // namespace apptest
