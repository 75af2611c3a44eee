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
