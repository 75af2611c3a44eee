/*
 * Builds blank table records and manages the log of a running training. A new log marks each step
 * unanswered, ReadScore fills it from a score file, and FreeLog deletes it, which closes its file.
 * Copies of a UserRecord share one log pointer, so only one of them may free it.
 */
#include "app/Records.h"

#include "foundation/BFile.h"

UserRecord UserRecord::Blank() {
    UserRecord r;
    r.SetRecordSize(148);
    r.SetUserNo(1);
    r.SetGroupNo(1);
    r.SetLevelNo(1);
    r.SetStartLevel(1);
    r.SetReserved44(1);
    r.SetEvalCounter(-1);
    r.SetHighestLevel(1);
    return r;
}

GroupRecord GroupRecord::Blank() {
    GroupRecord r;
    r.SetRecordSize(96);
    r.SetGroupNo(1);
    return r;
}

UserLog::UserLog() : ScoreFileObject(std::make_unique<TBFile>()) {
    for (int32_t &r : Result)
        r = -1;
}

UserLog::~UserLog() {
    if (ScoreFileObject)
        ScoreFileObject->Close();
}

void UserRecord::FreeLog() {
    delete TrainingLog;
    TrainingLog = nullptr;
}

bool UserLog::ReadScore(const char *path, int32_t totalSteps) {
    if (totalSteps < 1 || totalSteps >= kSlots)
        return false;
    if (!ScoreFileObject->Open(path, BF_BINARY | BF_EXISTING, 64))
        return false;
    const int32_t n = totalSteps;
    ScoreFileObject->Read(StepsPerLevel, 4, 2);
    ScoreFileObject->Read(LevelState, 4, 2);
    // The order must match ScoreLayout, which SaveScore follows.
    for (int32_t *slots : {Result, Points, Penalty, Seconds, Visits, Status})
        ScoreFileObject->Read(slots, 4, n);
    return true;
}
